# Runs the GoogleTest program PROGRAM through EMULATOR (;-separated) with the fake ALSA sequencer
# FAKE preloaded hosting the device DEVICE, and passes when GoogleTest says every test passed.
# Wine 8.0 ends every process whose ALSA MIDI driver found a port with a segmentation fault once
# the program has ended: that fault, after the verdict, is not the program's.
set(ENV{LD_PRELOAD} "${FAKE}")
set(ENV{ORSA_FAKE_ALSA_DEVICE} "${DEVICE}")
execute_process(
  COMMAND ${EMULATOR} ${PROGRAM}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 100)
set(context "device: ${DEVICE}\nexit: ${status}\noutput:\n${output}\nerrors:\n${errors}")
string(REGEX MATCH "\\[  PASSED  \\] [0-9]+ tests?\\." passed "${output}")
string(FIND "${output}" "[  FAILED  ]" failed)
if(passed STREQUAL "" OR NOT failed EQUAL -1)
  message(FATAL_ERROR "not every test passed\n${context}")
endif()
if(NOT status STREQUAL "0" AND NOT status STREQUAL "Segmentation fault")
  message(FATAL_ERROR "the program ended with ${status}\n${context}")
endif()
message("${output}")
