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

# A GoogleTest executable registered with CTest, one test per case.
function(orsa_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  orsa_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()
