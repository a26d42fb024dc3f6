# Runs PROGRAM with ARGUMENTS (comma-separated) through EMULATOR (;-separated) and checks its exit
# status against EXPECTED_STATUS and, when given, that one line of its output contains
# EXPECTED_LINE.
string(REPLACE "," ";" arguments "${ARGUMENTS}")
execute_process(
  COMMAND ${EMULATOR} ${PROGRAM} ${arguments}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 100)
if(NOT "${status}" STREQUAL "${EXPECTED_STATUS}")
  message(FATAL_ERROR "exit status ${status}, expected ${EXPECTED_STATUS}\n"
                      "output:\n${output}\nerrors:\n${errors}")
endif()
if(NOT "${EXPECTED_LINE}" STREQUAL "")
  string(FIND "${output}" "${EXPECTED_LINE}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no line contains \"${EXPECTED_LINE}\"\noutput:\n${output}")
  endif()
endif()
