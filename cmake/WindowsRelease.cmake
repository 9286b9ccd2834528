# The Windows release: xfrate-<version>-windows-x64.zip with both programs,
# the README (a Windows quick start in front), the manual pages as plain
# text, the licence, and the demo: demo.bat and the demo boards in demo\.
# The text files and the batch file have CR LF line ends for Notepad and
# cmd.exe; the boards' files go as they are, as the host wrote them. The zip
# has no folder of its own: its files unpack straight into the folder that
# the sysop makes for them (C:\xfrate in the README). `cmake --workflow
# --preset windows-zip` makes it in build/windows-release.
find_program(GROFF_PROGRAM groff REQUIRED DOC "Formats the manual pages as text for the zip")

set(XFRATE_ZIP_NAME xfrate-${PROJECT_VERSION}-windows-x64)
set(stage ${PROJECT_BINARY_DIR}/${XFRATE_ZIP_NAME})
set(windows_text ${CMAKE_CURRENT_LIST_DIR}/WindowsText.cmake)
set(windows_examples ${PROJECT_SOURCE_DIR}/examples/windows)

# xfrate_windows_text(NAME INPUT [FRONT FILE] [MANUAL]): the zip's text NAME
# from INPUT by WindowsText.cmake (FRONT's text in front of it; MANUAL: a
# manual page, formatted), put on the list `texts`.
function(xfrate_windows_text name input)
  cmake_parse_arguments(PARSE_ARGV 2 text "MANUAL" "FRONT" "")
  set(settings -DINPUT=${input} -DOUTPUT=${stage}/${name})
  set(depends ${input} ${windows_text})
  if(text_FRONT)
    list(APPEND settings -DFRONT=${text_FRONT})
    list(APPEND depends ${text_FRONT})
  endif()
  if(text_MANUAL)
    list(APPEND settings -DGROFF=${GROFF_PROGRAM})
  endif()
  add_custom_command(OUTPUT ${stage}/${name}
    COMMAND ${CMAKE_COMMAND} ${settings} -P ${windows_text}
    DEPENDS ${depends}
    COMMENT "Writing ${name} for the zip"
    VERBATIM)
  set(texts ${texts} ${stage}/${name} PARENT_SCOPE)
endfunction()

set(texts)
xfrate_windows_text(README.txt ${PROJECT_SOURCE_DIR}/README.md FRONT ${windows_examples}/QUICKSTART.txt)
xfrate_windows_text(LICENSE.txt ${PROJECT_SOURCE_DIR}/LICENSE)
xfrate_windows_text(demo.bat ${windows_examples}/demo.bat)
foreach(page xfrate.1 xfsetup.1)
  cmake_path(GET page STEM stem)
  xfrate_windows_text(${stem}.txt ${PROJECT_SOURCE_DIR}/man/${page} MANUAL)
endforeach()

# The demo boards, as examples/run-demo.sh has them: the first board, its
# next day's logs, the board of today and the modern host's.
set(demo_boards board next-day telnet-board modern-board)
set(demo_files)
foreach(board IN LISTS demo_boards)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/${board}/*)
  list(APPEND demo_files ${files})
endforeach()
set(demo_copies)
foreach(board IN LISTS demo_boards)
  list(APPEND demo_copies COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/examples/${board}
                          ${stage}/demo/${board})
endforeach()
set(demo_stamp ${PROJECT_BINARY_DIR}/windows-demo.stamp)
add_custom_command(OUTPUT ${demo_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}/demo
  ${demo_copies}
  COMMAND ${CMAKE_COMMAND} -E touch ${demo_stamp}
  DEPENDS ${demo_files}
  COMMENT "Copying the demo boards for the zip"
  VERBATIM)

set(zip ${PROJECT_BINARY_DIR}/${XFRATE_ZIP_NAME}.zip)
set(programs $<TARGET_FILE_NAME:xfrate> $<TARGET_FILE_NAME:xfsetup>)
set(entries ${programs})
foreach(text IN LISTS texts)
  cmake_path(GET text FILENAME name)
  list(APPEND entries ${name})
endforeach()
list(APPEND entries demo)
add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:xfrate> $<TARGET_FILE:xfsetup> ${stage}
  # Without their symbols, as the Debian package has them: half the size.
  COMMAND ${CMAKE_STRIP} --strip-all ${programs}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${entries}
  WORKING_DIRECTORY ${stage}
  DEPENDS xfrate xfsetup ${texts} ${demo_stamp}
  COMMENT "Making ${XFRATE_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${zip})
