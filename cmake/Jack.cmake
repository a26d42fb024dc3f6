# A private JACK server (dummy driver) as a CTest fixture, for tests that need real MIDI transport.
#
#   orsa_requires_jack(<name>...)
#   orsa_without_jack(<name>...)
#
# Each <name> is a test added with add_test, or a GoogleTest executable added with orsa_test (all
# its discovered cases). Call it in the folder that adds the tests. The folder's server is started
# once before its first such test and stopped after its last. The tests find it through
# JACK_DEFAULT_SERVER. They run one at a time: devices are found by name, and the machine's two
# cores are needed to keep a synchronous server's cycles on time.

set(ORSA_JACK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../scripts/jack-server.sh")
set(ORSA_TSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/../tests/tsan-jack.supp")
# Held by every JACK test, so that they run one at a time whichever server they use.
set(ORSA_JACK_LOCK orsa_jack)

# Each folder's JACK tests get a server of their own, named after the folder's build directory, so
# that concurrent runs never share one and a server left stalled by one test program (a client
# killed in the middle of a cycle can stall a synchronous server) never reaches the next.
function(_orsa_jack_names server_out fixture_out)
  string(SHA1 hash "${CMAKE_CURRENT_BINARY_DIR}")
  string(SUBSTRING "${hash}" 0 12 hash)
  set(${server_out} "orsa-${hash}" PARENT_SCOPE)
  set(${fixture_out} "orsa_jack_${hash}" PARENT_SCOPE)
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

# The start and stop tests of this folder's server, once.
function(_orsa_jack_fixture server fixture)
  get_property(defined DIRECTORY PROPERTY ORSA_JACK_FIXTURE_DEFINED)
  if(defined)
    return()
  endif()
  set_property(DIRECTORY PROPERTY ORSA_JACK_FIXTURE_DEFINED TRUE)
  set(state_dir "${CMAKE_CURRENT_BINARY_DIR}/jack-server")
  add_test(NAME ${fixture}_start COMMAND ${ORSA_JACK_SCRIPT} start ${server} ${state_dir})
  add_test(NAME ${fixture}_stop COMMAND ${ORSA_JACK_SCRIPT} stop ${server} ${state_dir})
  set_tests_properties(${fixture}_start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 60)
  set_tests_properties(${fixture}_stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 60)
endfunction()

# Sets a test's (or a GoogleTest executable's cases') JACK environment, and the fixture if given.
function(_orsa_jack_apply name fixture server)
  orsa_jack_environment(env ${server})
  set(props "ENVIRONMENT \"${env}\"")
  if(fixture)
    # Alone on the machine: a synchronous server stalls when a client misses its cycle's
    # deadline, which other tests' load on two cores can cause.
    string(APPEND props " FIXTURES_REQUIRED ${fixture} RESOURCE_LOCK ${ORSA_JACK_LOCK} RUN_SERIAL TRUE")
  endif()
  if(TARGET ${name})
    # Discovered GoogleTest cases exist only at test time: a file included after the discovery
    # results sets their properties (gtest_discover_tests lists them in <target>_TESTS).
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_jack.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES ${props})
endif()
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  else()
    cmake_language(EVAL CODE "set_tests_properties(${name} PROPERTIES ${props})")
  endif()
endfunction()

function(orsa_requires_jack)
  _orsa_jack_names(server fixture)
  _orsa_jack_fixture(${server} ${fixture})
  foreach(name ${ARGN})
    _orsa_jack_apply(${name} ${fixture} ${server})
  endforeach()
endfunction()

# For tests of what happens with no server: they look for one that never runs.
function(orsa_without_jack)
  foreach(name ${ARGN})
    _orsa_jack_names(server fixture)
    _orsa_jack_apply(${name} "" "${server}-absent")
  endforeach()
endfunction()
