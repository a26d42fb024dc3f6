# Helpers shared by every folder's CMakeLists.

# Says, in one line at configure time, that a part of the build is left out and why: no part is
# ever dropped without a word.
function(orsa_skipped part reason)
  message(STATUS "ORSA: ${part} skipped: ${reason}")
endfunction()

# Warnings on our own code. They are errors only for the maintainers (ORSA_WERROR, on in every
# preset): a packager's newer compiler may invent a warning, which must never stop their build.
function(orsa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ORSA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library of ours: sources relative to the calling folder, the repository root as include root.
function(orsa_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  orsa_warnings(${name})
endfunction()

# The fields of one row of a table of test cases written "a|b|c", into the variables named:
#   orsa_table_row("${row}" name status expected)
function(orsa_table_row row)
  string(REPLACE "|" ";" fields "${row}")
  set(index 0)
  foreach(variable ${ARGN})
    list(GET fields ${index} value)
    set(${variable} "${value}" PARENT_SCOPE)
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

# A GoogleTest executable registered with CTest, one test per case.
function(orsa_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  orsa_warnings(${name})
  # A program's test files compile together (a unity build), so that GoogleTest's templates and
  # the tested code's inline functions are compiled once, not once a file. Their file-local names
  # must therefore differ, or a file stays apart (source property SKIP_UNITY_BUILD_INCLUSION).
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  math(EXPR timeout "300 * ${ORSA_TEST_TIME_FACTOR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT ${timeout}
                       ${ARG_PROPERTIES})
  # Once the folder is read, when all that the test links is known.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _orsa_share_test_pch [[${name}]])")
endfunction()

# The compile options that `target` has of its own and from the libraries it links, in `out`.
function(_orsa_compile_options out target)
  get_target_property(options ${target} COMPILE_OPTIONS)
  if(NOT options)
    set(options)
  endif()
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen)
  while(queue)
    list(POP_FRONT queue dep)
    if(NOT TARGET "${dep}" OR "${dep}" IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${dep}")
    get_target_property(dep_options ${dep} INTERFACE_COMPILE_OPTIONS)
    if(dep_options)
      list(APPEND options ${dep_options})
    endif()
    get_target_property(links ${dep} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES options)
  set(${out} "${options}" PARENT_SCOPE)
endfunction()

# GoogleTest's headers take a good part of each test's compile time, so every test reuses one
# precompiled copy. Both compilers refuse a header precompiled with other options (-pthread from
# RtMidi, -fPIC from Qt), so each set of options has a copy of its own.
function(_orsa_share_test_pch name)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  # GCC 12 loses a precompiled header's #pragma GCC diagnostic, and with it libstdc++'s own
  # silencing of these false positives in inlined std::string code.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                                           -Wno-stringop-overread)
  endif()
  _orsa_compile_options(options ${name})
  string(MD5 key "${options}")
  string(SUBSTRING "${key}" 0 8 key)
  set(host orsa_test_pch_${key})
  if(NOT TARGET ${host})
    set(source "${PROJECT_BINARY_DIR}/generated/test_pch.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Only the precompiled header is wanted.\n")
    add_library(${host} OBJECT "${source}")
    target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
    set_property(TARGET ${host} PROPERTY COMPILE_OPTIONS "${options}")
    target_precompile_headers(${host} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${host})
endfunction()
