# Runs PROGRAM with ARGUMENTS (;-separated) and --json through EMULATOR, with the fake ALSA
# sequencer FAKE preloaded hosting the device DEVICE, recording the session to RECORDING. Checks
# the exit status the program reports in its last line against EXPECTED_STATUS, that a line
# contains EXPECTED_LINE, and that at least EXPECTED_OPENS ports were opened.
#
# Wine 8.0 ends every process whose ALSA MIDI driver found a port with a segmentation fault once
# the program has ended (in the driver's notification thread): the status the program itself
# reports is the one checked, and the process may end with either that status or that fault.
file(REMOVE "${RECORDING}")
cmake_path(CONVERT "${RECORDING}" TO_NATIVE_PATH_LIST recording)
set(ENV{LD_PRELOAD} "${FAKE}")
set(ENV{ORSA_FAKE_ALSA_DEVICE} "${DEVICE}")
execute_process(
  COMMAND ${EMULATOR} ${PROGRAM} ${ARGUMENTS} --json --record "Z:${RECORDING}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 220)
set(context "device: ${DEVICE}\nexit: ${status}\noutput:\n${output}\nerrors:\n${errors}")
string(REGEX MATCH "\\{\"type\":\"exit\",\"ms\":[0-9]+,\"status\":([0-9]+)\\}" exit_line "${output}")
if(exit_line STREQUAL "")
  message(FATAL_ERROR "the program reported no exit status\n${context}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL EXPECTED_STATUS)
  message(FATAL_ERROR "exit status ${CMAKE_MATCH_1}, expected ${EXPECTED_STATUS}\n${context}")
endif()
if(NOT status STREQUAL EXPECTED_STATUS AND NOT status STREQUAL "Segmentation fault")
  message(FATAL_ERROR "the process ended with ${status}\n${context}")
endif()
string(FIND "${output}" "${EXPECTED_LINE}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no line contains ${EXPECTED_LINE}\n${context}")
endif()
if(EXPECTED_OPENS GREATER 0)
  file(STRINGS "${RECORDING}" opens REGEX "\topen\t")
  list(LENGTH opens count)
  if(count LESS EXPECTED_OPENS)
    message(FATAL_ERROR "${count} ports opened, expected ${EXPECTED_OPENS} or more\n${context}")
  endif()
endif()
