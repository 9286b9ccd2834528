# cmake -DINPUT=<file> -DOUTPUT=<file> [-DGROFF=<groff>] [-DFRONT=<file>] -P WindowsText.cmake
#
# A text for the Windows zip: the file as it is, or with GROFF a manual page
# formatted as plain ASCII (no overstrikes, no escape sequences: Notepad
# shows neither, and a command copied from it must paste as typed), after
# the text of FRONT if given, with CR LF line ends (cmd.exe, too, misreads a
# batch file without them).
if(GROFF)
  execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${INPUT}
                  OUTPUT_VARIABLE text
                  RESULT_VARIABLE status
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR errors)
    message(FATAL_ERROR "groff could not format ${INPUT} (${status}): ${errors}")
  endif()
else()
  file(READ ${INPUT} text)
endif()
if(FRONT)
  file(READ ${FRONT} front)
  string(PREPEND text "${front}")
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
