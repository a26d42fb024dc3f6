# The resources of the Windows build: the string table compiled in as on every platform, and the
# firmware images (`firmware_ids`, `firmware_files` in `firmware_dir`, from the including list),
# bitmap, dialog template and manifest in a resource script. The script's object is linked into
# every program that uses orsa_resources (a static library's resource section would be dropped,
# since nothing refers to it by symbol). The writers of the string table's and the dialog
# template's scripts are host tools (`host_dir`, `host_flags`).
enable_language(RC)

set(string_table_rc "${CMAKE_CURRENT_BINARY_DIR}/rc/StringTable.rc")
set(string_writer "${host_dir}/WriteStringTable")
add_custom_command(
  OUTPUT "${string_table_rc}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${host_dir}" "${CMAKE_CURRENT_BINARY_DIR}/rc"
  COMMAND ${ORSA_HOST_CXX} ${host_flags} -o "${string_writer}"
          "${CMAKE_CURRENT_SOURCE_DIR}/windows/WriteStringTable.cpp"
          "${CMAKE_CURRENT_SOURCE_DIR}/windows/ResourceScriptText.cpp"
          "${PROJECT_SOURCE_DIR}/platform/TextConversion.cpp"
          "${CMAKE_CURRENT_SOURCE_DIR}/StringTable.cpp"
  COMMAND "${string_writer}" "${string_table_rc}"
  DEPENDS windows/WriteStringTable.cpp windows/ResourceScriptText.cpp
          windows/ResourceScriptText.h ${PROJECT_SOURCE_DIR}/platform/TextConversion.cpp
          ${PROJECT_SOURCE_DIR}/platform/TextConversion.h StringTable.cpp StringTable.h
  COMMENT "Writing the string table as a resource script (host program)"
  VERBATIM)

set(dialog_rc "${CMAKE_CURRENT_BINARY_DIR}/rc/DialogTemplate.rc")
set(bitmap_rc "${CMAKE_CURRENT_BINARY_DIR}/rc/IndicatorBitmap.rc")
set(dialog_writer "${host_dir}/WriteDialogTemplate")
add_custom_command(
  OUTPUT "${dialog_rc}" "${bitmap_rc}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${host_dir}" "${CMAKE_CURRENT_BINARY_DIR}/rc"
  COMMAND ${ORSA_HOST_CXX} ${host_flags} -o "${dialog_writer}"
          "${CMAKE_CURRENT_SOURCE_DIR}/windows/WriteDialogTemplate.cpp"
          "${CMAKE_CURRENT_SOURCE_DIR}/windows/ResourceScriptText.cpp"
          "${PROJECT_SOURCE_DIR}/platform/TextConversion.cpp"
  COMMAND "${dialog_writer}" "${CMAKE_CURRENT_SOURCE_DIR}/153.bmp" "${bitmap_rc}" "${dialog_rc}"
  DEPENDS windows/WriteDialogTemplate.cpp windows/ResourceScriptText.cpp
          windows/ResourceScriptText.h ${PROJECT_SOURCE_DIR}/platform/TextConversion.cpp
          ${PROJECT_SOURCE_DIR}/platform/TextConversion.h DialogTemplate.h
  COMMENT "Writing the dialog template as a resource script (host program)"
  VERBATIM)

set(rc_image_lines)
foreach(id ${firmware_ids})
  list(APPEND rc_image_lines "${id} bin \"${firmware_dir}/${id}.bin\"")
endforeach()
list(JOIN rc_image_lines "\n" ORSA_RC_FIRMWARE_IMAGES)
set(ORSA_RC_SOURCE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
configure_file(windows/Resources.rc.in "${CMAKE_CURRENT_BINARY_DIR}/rc/Resources.rc" @ONLY)

add_library(orsa_resources_rc OBJECT "${CMAKE_CURRENT_BINARY_DIR}/rc/Resources.rc")
target_include_directories(orsa_resources_rc PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/rc")
set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/rc/Resources.rc" PROPERTIES
  OBJECT_DEPENDS "${firmware_files};${string_table_rc};${dialog_rc};${bitmap_rc};${CMAKE_CURRENT_SOURCE_DIR}/153.bmp;${CMAKE_CURRENT_SOURCE_DIR}/windows/orsa-updater.manifest;${CMAKE_CURRENT_SOURCE_DIR}/windows/orsa-updater.ico;${CMAKE_CURRENT_SOURCE_DIR}/windows/ProgramIcon.h")

orsa_library(orsa_resources SOURCES StringTable.cpp windows/FirmwareImages.cpp)
target_sources(orsa_resources INTERFACE $<TARGET_OBJECTS:orsa_resources_rc>)
target_include_directories(orsa_resources PUBLIC ${generated_include})
