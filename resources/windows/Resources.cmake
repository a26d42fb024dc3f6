# The resources of the Windows build: the string table compiled in as on every platform, and the
# firmware images, bitmap, dialog template and manifest in a resource script. The script's object
# is linked into every program that uses orsa_resources (a static library's resource section would
# be dropped, since nothing refers to it by symbol).
enable_language(RC)
find_program(ORSA_HOST_CXX NAMES c++ g++ REQUIRED)
set(host_dir "${CMAKE_CURRENT_BINARY_DIR}/host")
set(host_flags -std=c++20 -O2 -I${PROJECT_SOURCE_DIR})

if(ORSA_FIRMWARE_DIR)
  get_filename_component(firmware_dir "${ORSA_FIRMWARE_DIR}" ABSOLUTE)
  set(firmware_files)
  foreach(image ${firmware_images})
    string(REGEX REPLACE ":.*" "" id "${image}")
    if(NOT EXISTS "${firmware_dir}/${id}.bin")
      message(FATAL_ERROR "ORSA_FIRMWARE_DIR: firmware image ${firmware_dir}/${id}.bin is missing")
    endif()
    list(APPEND firmware_files "${firmware_dir}/${id}.bin")
  endforeach()
else()
  # The placeholder generator runs on the build host, so it is built with the host's compiler.
  set(firmware_dir "${CMAKE_CURRENT_BINARY_DIR}/firmware")
  set(generator "${host_dir}/GeneratePlaceholderImages")
  set(firmware_files)
  foreach(image ${firmware_images})
    string(REGEX REPLACE ":.*" "" id "${image}")
    list(APPEND firmware_files "${firmware_dir}/${id}.bin")
  endforeach()
  add_custom_command(
    OUTPUT ${firmware_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${host_dir}" "${firmware_dir}"
    COMMAND ${ORSA_HOST_CXX} ${host_flags} -o "${generator}"
            "${CMAKE_CURRENT_SOURCE_DIR}/generator/GeneratePlaceholderImages.cpp"
    COMMAND "${generator}" "${firmware_dir}"
    DEPENDS generator/GeneratePlaceholderImages.cpp FirmwareLayout.h
    COMMENT "Generating placeholder firmware images (host program)"
    VERBATIM)
endif()

set(string_table_rc "${CMAKE_CURRENT_BINARY_DIR}/rc/StringTable.rc")
set(string_writer "${host_dir}/WriteStringTable")
add_custom_command(
  OUTPUT "${string_table_rc}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${host_dir}" "${CMAKE_CURRENT_BINARY_DIR}/rc"
  COMMAND ${ORSA_HOST_CXX} ${host_flags} -o "${string_writer}"
          "${CMAKE_CURRENT_SOURCE_DIR}/windows/WriteStringTable.cpp"
          "${CMAKE_CURRENT_SOURCE_DIR}/StringTable.cpp"
  COMMAND "${string_writer}" "${string_table_rc}"
  DEPENDS windows/WriteStringTable.cpp StringTable.cpp StringTable.h
  COMMENT "Writing the string table as a resource script (host program)"
  VERBATIM)

set(ORSA_RC_FIRMWARE_DIR "${firmware_dir}")
set(ORSA_RC_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
configure_file(windows/Resources.rc.in "${CMAKE_CURRENT_BINARY_DIR}/rc/Resources.rc" @ONLY)

add_library(orsa_resources_rc OBJECT "${CMAKE_CURRENT_BINARY_DIR}/rc/Resources.rc")
target_include_directories(orsa_resources_rc PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/rc")
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/rc/Resources.rc" PROPERTIES
  OBJECT_DEPENDS "${firmware_files};${string_table_rc};${CMAKE_CURRENT_SOURCE_DIR}/153.bmp;${CMAKE_CURRENT_SOURCE_DIR}/windows/orsa-updater.manifest")

orsa_library(orsa_resources SOURCES StringTable.cpp windows/FirmwareImages.cpp)
target_sources(orsa_resources INTERFACE $<TARGET_OBJECTS:orsa_resources_rc>)
