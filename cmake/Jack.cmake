# A private JACK server (dummy driver) as a CTest fixture, for tests that need real MIDI transport.
#
#   orsa_requires_jack(<name>...)
#   orsa_without_jack(<name>...)
#
# Each <name> is a test added with add_test, or a GoogleTest executable added with orsa_test (all
# its discovered cases). Call it in the folder that adds the tests. The server is started once
# before the first such test and stopped after the last; its name is unique per build directory,
# so that concurrent runs never share one. The tests find it through JACK_DEFAULT_SERVER. They run
# one at a time: devices on one server are found by name, and two tests' devices would collide.

string(SHA1 _orsa_jack_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_orsa_jack_hash}" 0 12 _orsa_jack_hash)
set(ORSA_JACK_SERVER "orsa-${_orsa_jack_hash}" CACHE INTERNAL "The tests' JACK server name")
set(ORSA_JACK_FIXTURE orsa_jack_server)
set(ORSA_JACK_STATE_DIR "${CMAKE_BINARY_DIR}/jack-server")
set(ORSA_JACK_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../scripts/jack-server.sh")
set(ORSA_TSAN_SUPPRESSIONS "${CMAKE_CURRENT_LIST_DIR}/../tests/tsan-jack.supp")

# The environment of a test that talks to JACK: the server, and under ThreadSanitizer the
# suppressions for the JACK client library's own lock-free synchronization.
function(orsa_jack_environment out server)
  set(env "JACK_DEFAULT_SERVER=${server}" "JACK_NO_START_SERVER=1")
  if(ORSA_SANITIZE STREQUAL "thread")
    list(APPEND env "TSAN_OPTIONS=suppressions=${ORSA_TSAN_SUPPRESSIONS}")
  endif()
  set(${out} "${env}" PARENT_SCOPE)
endfunction()

# One start and one stop test for the whole build: fixtures are matched by name across folders, and
# a second pair would start the same server twice and stop it under the other folders' tests.
function(_orsa_jack_fixture)
  get_property(defined GLOBAL PROPERTY ORSA_JACK_FIXTURE_DEFINED)
  if(defined)
    return()
  endif()
  set_property(GLOBAL PROPERTY ORSA_JACK_FIXTURE_DEFINED TRUE)
  add_test(NAME orsa_jack_start
           COMMAND ${ORSA_JACK_SCRIPT} start ${ORSA_JACK_SERVER} ${ORSA_JACK_STATE_DIR})
  add_test(NAME orsa_jack_stop
           COMMAND ${ORSA_JACK_SCRIPT} stop ${ORSA_JACK_SERVER} ${ORSA_JACK_STATE_DIR})
  set_tests_properties(orsa_jack_start PROPERTIES FIXTURES_SETUP ${ORSA_JACK_FIXTURE} TIMEOUT 60)
  set_tests_properties(orsa_jack_stop PROPERTIES FIXTURES_CLEANUP ${ORSA_JACK_FIXTURE} TIMEOUT 60)
endfunction()

# Sets a test's (or a GoogleTest executable's cases') JACK environment, and the fixture if given.
function(_orsa_jack_apply name fixture server)
  orsa_jack_environment(env ${server})
  set(props "ENVIRONMENT \"${env}\"")
  if(fixture)
    string(APPEND props " FIXTURES_REQUIRED ${fixture} RESOURCE_LOCK ${fixture}")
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
  _orsa_jack_fixture()
  foreach(name ${ARGN})
    _orsa_jack_apply(${name} ${ORSA_JACK_FIXTURE} ${ORSA_JACK_SERVER})
  endforeach()
endfunction()

# For tests of what happens with no server: they look for one that never runs.
function(orsa_without_jack)
  foreach(name ${ARGN})
    _orsa_jack_apply(${name} "" "${ORSA_JACK_SERVER}-absent")
  endforeach()
endfunction()
