# The tools as the shell checks run them: sets `xfrate` and `xfsetup` to
# their commands and `emulator` to the emulator's words (empty natively). A
# cross build's tools are the target's programs, which the system can't
# start itself: there scripts of the tools' names, written into the calling
# directory's build tree, start them through the emulator.
function(xfrate_tested_tools)
  set(xfrate $<TARGET_FILE:xfrate> PARENT_SCOPE)
  set(xfsetup $<TARGET_FILE:xfsetup> PARENT_SCOPE)
  set(emulator "" PARENT_SCOPE)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    return()
  endif()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " words)
  foreach(tool xfrate xfsetup)
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/emulated/${tool}
         CONTENT "#!/bin/sh\nexec ${words} $<TARGET_FILE:${tool}> \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(${tool} ${CMAKE_CURRENT_BINARY_DIR}/emulated/${tool} PARENT_SCOPE)
  endforeach()
  set(emulator ${words} PARENT_SCOPE)
endfunction()
