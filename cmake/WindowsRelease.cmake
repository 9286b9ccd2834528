# The Windows release: xfrate-<version>-windows-x64.zip with both programs,
# the README, the manual pages as plain text and the licence, the text files
# with CR LF line ends for Notepad. `cmake --workflow --preset windows-zip`
# makes it in build/windows-release.
find_program(GROFF_PROGRAM groff REQUIRED DOC "Formats the manual pages as text for the zip")

set(XFRATE_ZIP_NAME xfrate-${PROJECT_VERSION}-windows-x64)
set(stage ${PROJECT_BINARY_DIR}/${XFRATE_ZIP_NAME})
set(windows_text ${CMAKE_CURRENT_LIST_DIR}/WindowsText.cmake)

set(texts)
foreach(document README.md LICENSE)
  cmake_path(GET document STEM stem)
  set(text ${stage}/${stem}.txt)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${document} -DOUTPUT=${text} -P ${windows_text}
    DEPENDS ${PROJECT_SOURCE_DIR}/${document} ${windows_text}
    VERBATIM)
  list(APPEND texts ${text})
endforeach()
foreach(page xfrate.1 xfsetup.1)
  cmake_path(GET page STEM stem)
  set(text ${stage}/${stem}.txt)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/man/${page} -DOUTPUT=${text} -DGROFF=${GROFF_PROGRAM}
            -P ${windows_text}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page} ${windows_text}
    COMMENT "Formatting manual page ${page} as text"
    VERBATIM)
  list(APPEND texts ${text})
endforeach()

set(zip ${PROJECT_BINARY_DIR}/${XFRATE_ZIP_NAME}.zip)
add_custom_command(OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:xfrate> $<TARGET_FILE:xfsetup> ${stage}
  # Without their symbols, as the Debian package has them: half the size.
  COMMAND ${CMAKE_STRIP} --strip-all ${stage}/$<TARGET_FILE_NAME:xfrate> ${stage}/$<TARGET_FILE_NAME:xfsetup>
  COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${XFRATE_ZIP_NAME}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS xfrate xfsetup ${texts}
  COMMENT "Making ${XFRATE_ZIP_NAME}.zip"
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${zip})
