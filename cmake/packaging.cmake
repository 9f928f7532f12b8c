# What each build installs, and the release archives cpack makes of it: on Linux a .tar.gz of
# the static program (BITLOOM_STATIC) or else a Debian package, a .zip on Windows and on DOS,
# and SHA256SUMS beside them. The
# archives are reproducible: built twice from one commit, in any two folders, they are the
# same to the byte.

# Every time stamp in the archives: SOURCE_DATE_EPOCH when it is set, else the date of the
# commit being built, else the date of this release. A tree unpacked from the source archive
# has no repository to ask; git archive has written the commit's time into
# cmake/source-date-epoch, which in a checkout holds only its placeholder.
set(BITLOOM_RELEASE_EPOCH 1797897600) # 2026-12-22 00:00 UTC
set(BITLOOM_SOURCE_DATE_EPOCH ${BITLOOM_RELEASE_EPOCH})

file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/source-date-epoch exported_epoch LIMIT_COUNT 1)
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(BITLOOM_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(exported_epoch MATCHES "^[0-9]+$")
  set(BITLOOM_SOURCE_DATE_EPOCH ${exported_epoch})
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE commit_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE git_result ERROR_QUIET)
    if(git_result EQUAL 0 AND commit_epoch MATCHES "^[0-9]+$")
      set(BITLOOM_SOURCE_DATE_EPOCH ${commit_epoch})
    endif()
  endif()
endif()

# The release's date, written down once, above, as every document gives it: the man page, the
# Debian changelog, the FreeDOS LSM, and NEWS.md's heading for this version, which is checked.
# string(TIMESTAMP) gives the time SOURCE_DATE_EPOCH names, so the build's own is put back
# after, or left unset where it was.
function(bitloom_release_date variable format)
  set(build_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${BITLOOM_RELEASE_EPOCH})
  string(TIMESTAMP date "${format}" UTC)
  if(build_epoch STREQUAL "")
    unset(ENV{SOURCE_DATE_EPOCH})
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${build_epoch}")
  endif()
  set(${variable} "${date}" PARENT_SCOPE)
endfunction()
bitloom_release_date(BITLOOM_RELEASE_DATE "%Y-%m-%d")
bitloom_release_date(BITLOOM_RELEASE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000")
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS.md news_heading REGEX "^## ${PROJECT_VERSION} " LIMIT_COUNT 1)
if(NOT news_heading STREQUAL "## ${PROJECT_VERSION} (${BITLOOM_RELEASE_DATE})")
  message(FATAL_ERROR "NEWS.md's heading for ${PROJECT_VERSION} is \"${news_heading}\", not "
                      "\"## ${PROJECT_VERSION} (${BITLOOM_RELEASE_DATE})\": the release date is "
                      "BITLOOM_RELEASE_EPOCH's")
endif()

set(BITLOOM_DEBIAN_RELEASE 1)

# Compressed the way Debian wants: the most compression, no name and no time stamp.
function(bitloom_gzip input output)
  find_program(BITLOOM_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT ${output}
    COMMAND ${BITLOOM_GZIP} -9nc ${input} > ${output}
    DEPENDS ${input})
endfunction()

include(cmake/manuals.cmake)

# Writes a copy of a text file with CR LF line ends, for DOS and Windows users
# (bitloom_write_crlf is cmake/manuals.cmake's).
function(bitloom_crlf_copy input output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  file(READ ${input} text)
  bitloom_write_crlf(${output} "${text}")
endfunction()

if(BITLOOM_DOS)
  # A FreeDOS package: APPINFO\BITLOOM.LSM, BIN\BITLOOM.COM, the DOS manual, the news, the
  # license and the sample in DOC\BITLOOM\ (plain ASCII, CR LF, 8.3 names), and, given the
  # sources as a zip, those in SOURCE\BITLOOM\SOURCES.ZIP.
  set(BITLOOM_SOURCES_ZIP "" CACHE FILEPATH
      "The sources as a zip, for SOURCE\\BITLOOM\\SOURCES.ZIP of the FreeDOS package")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/freedos/BITLOOM.LSM.in)
  bitloom_manual(DOS ${PROJECT_BINARY_DIR}/dos/README.TXT)
  bitloom_crlf_copy(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/dos/LICENSE.TXT)
  bitloom_plain_news(DOS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_BINARY_DIR}/dos/NEWS.TXT)
  configure_file(packaging/freedos/BITLOOM.LSM.in ${PROJECT_BINARY_DIR}/dos/BITLOOM.LSM.lf @ONLY)
  bitloom_crlf_copy(${PROJECT_BINARY_DIR}/dos/BITLOOM.LSM.lf ${PROJECT_BINARY_DIR}/dos/BITLOOM.LSM)
  install(FILES ${PROJECT_BINARY_DIR}/dos/BITLOOM.LSM DESTINATION APPINFO)
  install(PROGRAMS $<TARGET_FILE:bitloom> DESTINATION BIN RENAME BITLOOM.COM)
  install(FILES ${PROJECT_BINARY_DIR}/dos/README.TXT ${PROJECT_BINARY_DIR}/dos/NEWS.TXT
                ${PROJECT_BINARY_DIR}/dos/LICENSE.TXT
          DESTINATION DOC/BITLOOM)
  install(FILES examples/sprite.bmp DESTINATION DOC/BITLOOM RENAME SPRITE.BMP)
  install(FILES examples/dos/MAKEALL.BAT examples/dos/CONVERT1.BAT DESTINATION DOC/BITLOOM)
  if(BITLOOM_SOURCES_ZIP)
    install(FILES ${BITLOOM_SOURCES_ZIP} DESTINATION SOURCE/BITLOOM RENAME SOURCES.ZIP)
  endif()
elseif(EMSCRIPTEN)
  # The page as cmake/web.cmake assembles it, a short README and the licence, with CR LF line
  # ends, which every system's text editor shows.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/web/README.txt.in)
  configure_file(packaging/web/README.txt.in ${PROJECT_BINARY_DIR}/web/README.txt.lf @ONLY)
  bitloom_crlf_copy(${PROJECT_BINARY_DIR}/web/README.txt.lf ${PROJECT_BINARY_DIR}/web/README.txt)
  bitloom_crlf_copy(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/web/LICENSE.txt)
  install(DIRECTORY ${BITLOOM_PAGE_FOLDER}/ DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/web/README.txt ${PROJECT_BINARY_DIR}/web/LICENSE.txt
          DESTINATION .)
elseif(WIN32)
  # A Windows user gets the program beside the sample and text files with CR LF line ends,
  # which Notepad and `type` show line by line: a manual for Windows users made like the DOS
  # one, the news as plain text and the license. The man page is left out: it is the Linux
  # program's, and the manual says all it says that holds on Windows.
  bitloom_manual(WINDOWS ${PROJECT_BINARY_DIR}/windows/README.txt)
  bitloom_crlf_copy(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/windows/LICENSE.txt)
  bitloom_plain_news(WINDOWS ${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_BINARY_DIR}/windows/NEWS.txt)
  install(TARGETS bitloom RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/windows/LICENSE.txt
                ${PROJECT_BINARY_DIR}/windows/NEWS.txt examples/sprite.bmp
                examples/windows/MAKEALL.BAT examples/windows/CONVERT1.BAT
          DESTINATION .)
else()
  include(GNUInstallDirs)
  # The processor as the Linux archive's name gives it, and as Debian names it.
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64)$")
    set(BITLOOM_LINUX_PROCESSOR x86_64)
    set(BITLOOM_DEBIAN_ARCH amd64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(BITLOOM_LINUX_PROCESSOR aarch64)
    set(BITLOOM_DEBIAN_ARCH arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    set(BITLOOM_LINUX_PROCESSOR armhf)
    set(BITLOOM_DEBIAN_ARCH armhf)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^i[3-6]86$")
    set(BITLOOM_LINUX_PROCESSOR i686)
    set(BITLOOM_DEBIAN_ARCH i386)
  else()
    string(TOLOWER ${CMAKE_SYSTEM_PROCESSOR} BITLOOM_LINUX_PROCESSOR)
    set(BITLOOM_DEBIAN_ARCH ${BITLOOM_LINUX_PROCESSOR})
  endif()
  # The license in Debian's machine-readable form, its text taken from LICENSE.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
  file(READ LICENSE license)
  string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" license "${license}")
  string(STRIP "${license}" license)
  string(REPLACE "\n\n" "\n.\n" license "${license}")
  string(REPLACE "\n" "\n " BITLOOM_LICENSE_BODY " ${license}")
  configure_file(packaging/debian/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
  configure_file(packaging/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
  bitloom_man_page(LINUX ${PROJECT_BINARY_DIR}/doc/bitloom.1)
  bitloom_gzip(${PROJECT_BINARY_DIR}/doc/bitloom.1 ${PROJECT_BINARY_DIR}/doc/bitloom.1.gz)
  bitloom_gzip(${PROJECT_BINARY_DIR}/debian/changelog
               ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
  # The news and the changelog are compressed whatever their size, other documents when they
  # are over 4 kB, as dh_compress does; copyright never is, and holds the license.
  bitloom_gzip(${PROJECT_SOURCE_DIR}/NEWS.md ${PROJECT_BINARY_DIR}/doc/NEWS.gz)
  set(documents ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/doc/NEWS.gz)
  # The README as the package's users read it: without its part for those who hold the
  # sources, which names files the package does not hold.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS README.md)
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(FIND "${readme}" "\n<!-- the sources only -->\n" sources_part)
  if(sources_part LESS 0)
    message(FATAL_ERROR "the README has no \"<!-- the sources only -->\" line")
  endif()
  string(SUBSTRING "${readme}" 0 ${sources_part} readme)
  file(WRITE ${PROJECT_BINARY_DIR}/doc/README.md "${readme}\n")
  file(SIZE ${PROJECT_BINARY_DIR}/doc/README.md readme_size)
  if(readme_size GREATER 4096)
    bitloom_gzip(${PROJECT_BINARY_DIR}/doc/README.md ${PROJECT_BINARY_DIR}/doc/README.md.gz)
    list(APPEND documents ${PROJECT_BINARY_DIR}/doc/README.md.gz)
  else()
    list(APPEND documents ${PROJECT_BINARY_DIR}/doc/README.md)
  endif()
  add_custom_target(bitloom_documents ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/bitloom.1.gz
                    ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz ${documents})

  install(TARGETS bitloom RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_BINARY_DIR}/doc/bitloom.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${documents} DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES examples/sprite.bmp examples/Makefile DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
  # Only the Debian package carries its changelog and what lintian is told, a component that
  # cpack asks for by name; the Linux archive carries the news alone.
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES packaging/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME bitloom
          COMPONENT debian EXCLUDE_FROM_ALL)
endif()

set(CPACK_PACKAGE_NAME bitloom)
set(CPACK_PACKAGE_VENDOR "The Bitloom developers")
set(CPACK_PACKAGE_CONTACT "Velmar <velmar@example.com>")
# The Debian synopsis: a noun phrase without an article, as the Developer's Reference asks
# (6.2.2); Windows shows it as the program's description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of 8-pixel-wide 1-bit bitmaps to assembler data")
set(CPACK_PACKAGE_DESCRIPTION "Bitloom reads a Windows bitmap 8 pixels wide with 1 bit per pixel, a
sprite, and writes sprite.txt: one .db line per pixel row, top row first, each
row's pixels as a binary literal, with CR LF line ends. The listing is byte for
byte the same on every platform.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(BITLOOM_DOS)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME dos)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
elseif(EMSCRIPTEN)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME web)
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
elseif(BITLOOM_STATIC)
  # The Linux archive holds the static program, which starts on any Linux of its processor.
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME linux-${BITLOOM_LINUX_PROCESSOR})
else()
  # The Debian package holds the program linked to the system's C library, as Debian Policy
  # wants; its Depends come from cmake/debian-depends.cmake.
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${BITLOOM_DEBIAN_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BITLOOM_DEBIAN_ARCH})
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
endif()
if(WIN32)
  # The version resource Explorer shows under Properties > Details.
  enable_language(RC)
  file(STRINGS LICENSE BITLOOM_LICENSE_NAME LIMIT_COUNT 1)
  file(STRINGS LICENSE BITLOOM_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
  configure_file(packaging/windows/bitloom.rc.in ${PROJECT_BINARY_DIR}/windows/bitloom.rc @ONLY)
  target_sources(bitloom PRIVATE ${PROJECT_BINARY_DIR}/windows/bitloom.rc)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
configure_file(cmake/cpack-project-config.cmake.in ${CPACK_PROJECT_CONFIG_FILE} @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/fixed-modes.cmake
                            ${PROJECT_SOURCE_DIR}/cmake/debian-depends.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/fixed-deb-modes.cmake
                             ${PROJECT_SOURCE_DIR}/cmake/write-sha256sums.cmake)
include(CPack)
