# Run by cpack once it has staged what the Debian package holds, before it packs it: sets the
# package's Depends to what dpkg-shlibdeps gives for the staged program, as a Debian build of
# the package would.
#
# A native build asks dpkg about the libraries this machine has installed. A cross build's
# libraries are Debian's cross packages (libc6-arm64-cross and the like), whose shlibs files
# name the foreign packages (libc6:arm64) at their newest version whatever the program uses;
# a build on that architecture reads the symbols files of libc6 and libgcc-s1 instead. Those
# are kept in packaging/debian/symbols/ARCH.symbols (fetched from Debian by fetch.sh there)
# and handed to dpkg-shlibdeps as another package's build tree, beside a copy of each cross
# library the program needs, where it looks before the system's. A library those files do not describe is
# not found there, and the package fails instead of getting a wrong dependency.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

set(work ${CPACK_TOPLEVEL_DIRECTORY}/debian-depends)
file(REMOVE_RECURSE ${work})
# The program in a package build tree of its own, as dpkg-shlibdeps expects to find it.
set(program usr/bin/bitloom)
file(MAKE_DIRECTORY ${work}/debian/bitloom/DEBIAN)
file(COPY ${CPACK_TEMPORARY_DIRECTORY}/${program} DESTINATION ${work}/debian/bitloom/usr/bin)
file(WRITE ${work}/debian/control "")

set(environment DEB_HOST_ARCH=${BITLOOM_DEBIAN_ARCH})
if(BITLOOM_CROSS_TRIPLET)
  set(symbols ${BITLOOM_SOURCE_DIR}/packaging/debian/symbols/${BITLOOM_DEBIAN_ARCH}.symbols)
  if(NOT EXISTS ${symbols})
    message(FATAL_ERROR "no symbols files for ${BITLOOM_DEBIAN_ARCH} in packaging/debian/symbols")
  endif()
  set(libraries ${work}/debian/libraries)
  configure_file(${symbols} ${libraries}/DEBIAN/symbols COPYONLY)
  # Each library the symbols files describe, where the architecture's libc6 and libgcc-s1
  # put it; a symbolic link would lead dpkg-shlibdeps back to the cross package.
  file(STRINGS ${symbols} entries REGEX "^[^ |*#]")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE " .*" "" soname "${entry}")
    if(EXISTS ${BITLOOM_CROSS_ROOT}/lib/${soname})
      configure_file(${BITLOOM_CROSS_ROOT}/lib/${soname}
                     ${libraries}/lib/${BITLOOM_CROSS_TRIPLET}/${soname} COPYONLY)
    endif()
  endforeach()
endif()

find_program(BITLOOM_DPKG_SHLIBDEPS dpkg-shlibdeps REQUIRED)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${environment}
          ${BITLOOM_DPKG_SHLIBDEPS} -O debian/bitloom/${program}
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE substvars ERROR_VARIABLE warnings RESULT_VARIABLE result
  OUTPUT_STRIP_TRAILING_WHITESPACE)
# A warning, such as a symbol found in no library, is as wrong as a failure here.
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT substvars MATCHES "^shlibs:Depends=.")
  message(FATAL_ERROR "dpkg-shlibdeps for ${BITLOOM_DEBIAN_ARCH}: ${warnings}${substvars}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${substvars}")
file(REMOVE_RECURSE ${work})
