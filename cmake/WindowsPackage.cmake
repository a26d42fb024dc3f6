# The Windows programs' version resources, what is installed beside them (README, licence, the
# notices of what they link in statically), and the installer and archive CPack makes of it:
# cpack -G "NSIS;ZIP" in the build folder.

# A version resource for `program`, described by `description` in its file properties.
function(orsa_version_resource program description)
  if(NOT TARGET ${program})
    return()
  endif()
  set(ORSA_RC_PROGRAM ${program})
  set(ORSA_RC_FILE_DESCRIPTION "${description}")
  set(rc "${PROJECT_BINARY_DIR}/rc/${program}-VersionInfo.rc")
  configure_file("${PROJECT_SOURCE_DIR}/resources/windows/VersionInfo.rc.in" "${rc}" @ONLY)
  target_sources(${program} PRIVATE "${rc}")
endfunction()

orsa_version_resource(orsa-updater "ORSA Kestrel Updater")
orsa_version_resource(orsa-updater-cli "ORSA Kestrel Updater in a terminal")

# Windows users open text files by their extension.
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION .)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" DESTINATION . RENAME LICENSE.txt)
install(FILES "${PROJECT_SOURCE_DIR}/data/windows/THIRD-PARTY-NOTICES.txt" DESTINATION .)

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "ORSA Kestrel Updater")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "ORSA Kestrel Updater")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
# The Start-menu entry: the window program, under the product's name.
set(CPACK_PACKAGE_EXECUTABLES "orsa-updater" "ORSA Kestrel Updater")
set(CPACK_NSIS_PACKAGE_NAME "ORSA Kestrel Updater")
set(CPACK_NSIS_DISPLAY_NAME "ORSA Kestrel Updater")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\orsa-updater.exe")
set(CPACK_NSIS_URL_INFO_ABOUT "${CPACK_PACKAGE_HOMEPAGE_URL}")
set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
# A 64-bit installer (Unicode) for the 64-bit programs: it runs wherever they do, Wine's 64-bit
# build among them.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")

# CPack's installer script asks for administrator rights. Ours runs as the user who starts it:
# that user's own folder (under AppData\Local\Programs) and Start menu, unless started with
# administrator rights, which install for all users under Program Files as before.
set(orsa_nsis_template_dir "${PROJECT_BINARY_DIR}/nsis")
file(READ "${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in" orsa_nsis_template)
foreach(replacement
    "RequestExecutionLevel admin|RequestExecutionLevel user"
    "$DOCUMENTS\\@CPACK_PACKAGE_INSTALL_DIRECTORY@|$LOCALAPPDATA\\Programs\\@CPACK_PACKAGE_INSTALL_DIRECTORY@")
  string(REPLACE "|" ";" pair "${replacement}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  string(FIND "${orsa_nsis_template}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "CPack's NSIS.template.in no longer holds '${from}'")
  endif()
  string(REPLACE "${from}" "${to}" orsa_nsis_template "${orsa_nsis_template}")
endforeach()
file(WRITE "${orsa_nsis_template_dir}/NSIS.template.in" "${orsa_nsis_template}")
# CPack looks for its templates in its module path before its own.
set(CPACK_MODULE_PATH "${orsa_nsis_template_dir};${CMAKE_MODULE_PATH}")
