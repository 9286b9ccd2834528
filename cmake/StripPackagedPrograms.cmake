# Run by CPack on the files staged for the package, after its own strip:
# takes out of the programs the sections that Debian's packages go without,
# as its packaging tools do: .comment (the compiler's name and version, one
# copy per object) and .note.
#   CPACK_XFRATE_OBJCOPY  the objcopy of the build's toolchain
file(GLOB programs ${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*)
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_XFRATE_OBJCOPY} --remove-section=.comment --remove-section=.note ${program}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy could not take the notes out of ${program}")
  endif()
endforeach()
