# The fake ALSA sequencer built for the build host of a Windows cross build, from these same
# sources: the Windows programs' tests under Wine preload it (ORSA_NATIVE_FAKE_ALSA), so that
# Wine's ALSA MIDI driver meets the device it hosts (HostedDevice.h).
include(ExternalProject)
set(native ${CMAKE_BINARY_DIR}/native)
set(ORSA_NATIVE_FAKE_ALSA
    ${native}/tests/e2e/alsa/fake-alsa-sequencer/liborsa_fake_alsa_sequencer.so
    CACHE INTERNAL "The fake ALSA sequencer built for the build host")
ExternalProject_Add(orsa_native_fake_alsa_sequencer
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${native}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORSA_WITH_QT=OFF -DORSA_BUILD_BENCHMARKS=OFF
             -DORSA_WERROR=${ORSA_WERROR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${native} --target orsa_fake_alsa_sequencer --parallel 4
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${ORSA_NATIVE_FAKE_ALSA})
# The Wine prefix of the tests on Wine's own MIDI: each of their processes ends with a fault of
# Wine's own, which stays apart from the other tests' prefix.
set(ORSA_WINE_MIDI_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix-midi
    CACHE INTERNAL "The Wine prefix of the tests on Wine's own MIDI")
