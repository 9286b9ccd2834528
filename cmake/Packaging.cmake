# Installation of the manual pages and documentation, and the Debian package
# (`cpack -G DEB` in a build directory). The programs install themselves
# (xfrate/ and xfsetup/). The directories come from GNUInstallDirs, included
# at the top.

# Manual pages, compressed as Debian installs them. gzip -n leaves out the
# name and time stamp, so the same page always gives the same bytes.
set(XFRATE_MAN_PAGES xfrate.1 xfsetup.1)
find_program(GZIP_PROGRAM gzip)
set(man_files)
foreach(page IN LISTS XFRATE_MAN_PAGES)
  set(source ${PROJECT_SOURCE_DIR}/man/${page})
  if(GZIP_PROGRAM)
    set(target ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${target}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${PROJECT_BINARY_DIR}/man/${page}
      COMMAND ${GZIP_PROGRAM} -9nf ${PROJECT_BINARY_DIR}/man/${page}
      DEPENDS ${source}
      COMMENT "Compressing manual page ${page}"
      VERBATIM)
    list(APPEND man_files ${target})
  else()
    list(APPEND man_files ${source})
  endif()
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_files})
install(FILES ${man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The user guide and the demo boards, where a packaged tool's examples go.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pictures that README.md shows, where its links find them.
install(FILES ${PROJECT_SOURCE_DIR}/docs/bulletin.png ${PROJECT_SOURCE_DIR}/docs/page.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/board ${PROJECT_SOURCE_DIR}/examples/next-day
                  ${PROJECT_SOURCE_DIR}/examples/telnet-board ${PROJECT_SOURCE_DIR}/examples/modern-board
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/examples/run-demo.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package.
set(XFRATE_PACKAGE_MAINTAINER "xfrate developers <xfrate@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

# Debian wants a changelog beside every package's documentation, compressed.
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.Debian.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${PROJECT_BINARY_DIR}/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/changelog
    COMMENT "Compressing the package changelog"
    VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${PROJECT_BINARY_DIR}/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The licence, as Debian wants it: /usr/share/doc/<package>/copyright in the
# machine-readable format, made from LICENSE so that the two can't drift
# apart. The text is the licence's body, from its first paragraph on, each
# line indented by a space and each blank line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" followed by the licence's text")
endif()
set(XFRATE_COPYRIGHT ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " XFRATE_LICENSE_TEXT " ${license_text}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.Debian.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)  # values reach the package as written (backslashes)
set(CPACK_PACKAGE_NAME xfrate)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${XFRATE_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "file-transfer rate report for a bulletin board's caller logs")
# Lines as they stand in the control file: wrapped, a blank line between
# paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "xfrate reads the caller logs that a DOS-era bulletin-board host writes,"
  "one log per node, and rates the file transfers that callers made: for"
  "every protocol letter and connection speed (300 to 38400, or the nine"
  "speeds that a board of today names, such as 57600 under an emulator) it"
  "keeps the best rate in characters per second in a history file, run after"
  "run, and prints a boxed report with per-speed averages and a legend of"
  "the protocols. The report can also be written as a code page 437 bulletin"
  "for the board's callers."
  ""
  "xfsetup creates the history file after a short dialogue."
  ""
  "The board's files are named as its DOS side sees them (C:\\BBS\\CALLER1);"
  "environment variables map drive letters onto Linux directories.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
if(CMAKE_OBJCOPY)
  set(CPACK_XFRATE_OBJCOPY ${CMAKE_OBJCOPY})
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripPackagedPrograms.cmake)
endif()

# The package's architecture is the target's: natively dpkg's own, which
# CPack asks for; in a cross build the one that Debian gives the compiler's
# triple (aarch64-linux-gnu: arm64).
set(XFRATE_PACKAGE_ARCHITECTURE "")
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE triple OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND dpkg-architecture -t ${triple} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE XFRATE_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT XFRATE_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "dpkg-architecture (dpkg-dev) names no Debian architecture for ${triple}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${XFRATE_PACKAGE_ARCHITECTURE})
else()
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE XFRATE_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()

# The tools need only the C and C++ run-time libraries. dpkg-shlibdeps (from
# dpkg-dev) works out the versions from the libraries that the programs
# load; without it, name the packages plainly. A cross build's programs
# load the target's own libraries, installed by multiarch (libc6:arm64);
# without them dpkg-shlibdeps finds only the cross compiler's copies, whose
# packages (libc6-arm64-cross) no ARM machine has.
find_program(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps)
set(target_libraries ON)
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-query -W -f=\${Status}\\n libc6:${XFRATE_PACKAGE_ARCHITECTURE}
                          libstdc++6:${XFRATE_PACKAGE_ARCHITECTURE}
                  OUTPUT_VARIABLE status ERROR_QUIET)
  string(REGEX MATCHALL "install ok installed" installed "${status}")
  list(LENGTH installed installed)
  if(NOT installed EQUAL 2)
    set(target_libraries OFF)
    message(STATUS "Package Depends named plainly: libc6:${XFRATE_PACKAGE_ARCHITECTURE} and "
                   "libstdc++6:${XFRATE_PACKAGE_ARCHITECTURE} are not installed")
  endif()
endif()
if(DPKG_SHLIBDEPS_PROGRAM AND target_libraries)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

include(CPack)

# The package's version for scripts that look for the .deb by name (.ci/run).
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/package-version.txt CONTENT "${CPACK_PACKAGE_VERSION}\n")

# The demo board, the manual pages and the package are checked by scripts.
if(BUILD_TESTING)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${PROJECT_BINARY_DIR}/tests/package)
endif()
