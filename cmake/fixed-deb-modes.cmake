# Run by cpack after each generator has made its package. The Debian package is an ar
# archive whose members (debian-binary, control.tar.gz, data.tar.gz) cpack records with the
# modes the umask gave its temporary files; each member's mode field is set to 100644, as
# dpkg-deb writes it, so that the package is the same under any umask. An ar member header is
# 60 bytes of text after the 8-byte "!<arch>\n": name 16, time 12, owner 6, group 6, mode 8,
# size 10, then "`\n"; each member's data is padded to an even length.
set(mode_field "100644  ")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE ${package} package_size)
  file(WRITE ${CPACK_TEMPORARY_DIRECTORY}/ar-mode.txt "${mode_field}")
  set(header 8)
  while(header LESS package_size)
    math(EXPR mode_at "${header} + 40")
    math(EXPR size_at "${header} + 48")
    file(READ ${package} size_field OFFSET ${size_at} LIMIT 10)
    execute_process(COMMAND dd if=${CPACK_TEMPORARY_DIRECTORY}/ar-mode.txt of=${package}
                            bs=1 seek=${mode_at} conv=notrunc
                    RESULT_VARIABLE dd_result OUTPUT_QUIET ERROR_QUIET)
    if(NOT dd_result EQUAL 0)
      message(FATAL_ERROR "cannot set the member modes of ${package}")
    endif()
    string(STRIP "${size_field}" member_size)
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
