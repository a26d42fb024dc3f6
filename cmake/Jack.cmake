# A private JACK server (dummy driver) for the tests that need real MIDI transport.
#
#   orsa_requires_jack(<name>...)
#   orsa_without_jack(<name>...)
#
# Each <name> is a GoogleTest executable added with orsa_test in the same folder (all its discovered
# cases). Each case's process starts a server of its own and stops it when done; the tests find it
# through JACK_DEFAULT_SERVER. So they can run side by side (ctest -j), as many at once as the
# machine's JACK server places allow (tests/common/jack/ServerSlot.h): devices are found by name on
# their own server only.

set(ORSA_JACK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../scripts/jack-server.sh")
set(ORSA_TSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/../tests/tsan-jack.supp")
set(ORSA_JACK_ENVIRONMENT_SOURCES
    "${CMAKE_CURRENT_LIST_DIR}/../tests/common/jack/JackServerEnvironment.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/../tests/common/jack/ServerSlot.cpp")

# The script starts jackd and waits for it with jack_lsp. Without them the tests that need a server
# are kept, disabled, so that CTest lists them as not run.
find_program(ORSA_JACKD jackd)
find_program(ORSA_JACK_LSP jack_lsp)
if(ORSA_JACKD AND ORSA_JACK_LSP)
  set(ORSA_JACK_SERVER_MISSING "")
elseif(NOT ORSA_JACKD)
  set(ORSA_JACK_SERVER_MISSING "jackd not found (Debian: jackd2)")
else()
  set(ORSA_JACK_SERVER_MISSING "jack_lsp not found (Debian: jackd2)")
endif()

# Each test process gets a server of its own, named after the machine-wide place it holds, so that
# neither concurrent builds nor parallel tests share one: a server that a client has stalled (a
# client that vanishes in the middle of a notification can stall it) never reaches another test.
# This name is for the tests without a server, which look for one that never runs.
function(_orsa_jack_server_name out)
  string(SHA1 hash "${CMAKE_CURRENT_BINARY_DIR}")
  string(SUBSTRING "${hash}" 0 12 hash)
  set(${out} "orsa-${hash}" PARENT_SCOPE)
endfunction()

# The environment of a test that talks to JACK: the server, and under ThreadSanitizer the
# suppressions for the JACK client library's own lock-free synchronization.
function(orsa_jack_environment out server)
  set(env "JACK_DEFAULT_SERVER=${server}" "JACK_NO_START_SERVER=1")
  if(ORSA_SANITIZE STREQUAL "thread")
    list(APPEND env "TSAN_OPTIONS=suppressions=${ORSA_TSAN_SUPPRESSIONS}")
  endif()
  set(${out} "${env}" PARENT_SCOPE)
endfunction()

# Sets the JACK environment of a GoogleTest executable's cases; with a server, the cases start and
# stop it themselves (tests/common/jack/JackServerEnvironment.cpp) and carry the label jack, which
# the test command runs with as many jobs as there are server places.
function(_orsa_jack_apply name with_server server)
  if(NOT TARGET ${name})
    message(FATAL_ERROR "orsa_requires_jack: ${name} is not a GoogleTest executable of this folder")
  endif()
  orsa_jack_environment(env ${server})
  if(with_server)
    list(APPEND env "ORSA_JACK_SCRIPT=${ORSA_JACK_SCRIPT}"
                    "ORSA_JACK_STATE_DIR=${CMAKE_CURRENT_BINARY_DIR}/jack-server")
    # Compiled once for all the tests; linked as objects, so that the environment registers.
    if(NOT TARGET orsa_jack_server_environment)
      add_library(orsa_jack_server_environment OBJECT ${ORSA_JACK_ENVIRONMENT_SOURCES})
      target_include_directories(orsa_jack_server_environment PRIVATE ${PROJECT_SOURCE_DIR})
      target_link_libraries(orsa_jack_server_environment PRIVATE GTest::gtest)
      orsa_warnings(orsa_jack_server_environment)
    endif()
    target_link_libraries(${name} PRIVATE orsa_jack_server_environment)
  endif()
  set(props "ENVIRONMENT \"${env}\"")
  if(with_server)
    string(APPEND props " LABELS jack")
    if(ORSA_JACK_SERVER_MISSING)
      string(APPEND props " DISABLED TRUE")
    endif()
  endif()
  # Discovered GoogleTest cases exist only at test time: a file included after the discovery
  # results sets their properties (gtest_discover_tests lists them in <target>_TESTS).
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_jack.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES ${props})
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

function(orsa_requires_jack)
  get_property(said GLOBAL PROPERTY ORSA_JACK_SERVER_MISSING_SAID)
  if(ORSA_JACK_SERVER_MISSING AND NOT said)
    orsa_skipped("JACK tests" "${ORSA_JACK_SERVER_MISSING}")
    set_property(GLOBAL PROPERTY ORSA_JACK_SERVER_MISSING_SAID TRUE)
  endif()
  _orsa_jack_server_name(server)
  foreach(name ${ARGN})
    _orsa_jack_apply(${name} TRUE ${server})
  endforeach()
endfunction()

# For tests of what happens with no server: they look for one that never runs.
function(orsa_without_jack)
  foreach(name ${ARGN})
    _orsa_jack_server_name(server)
    _orsa_jack_apply(${name} FALSE "${server}-absent")
  endforeach()
endfunction()
