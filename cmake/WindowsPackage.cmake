# The Windows programs' version resources, what is installed beside them (the users' README,
# licence, the notices of what they link in statically), and the installer and archive CPack
# makes of it: cpack -G "NSIS;ZIP" in the build folder.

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

# Windows users open text files by their extension. Those who install the package get a README of
# their own, not the developers' one.
install(FILES "${PROJECT_SOURCE_DIR}/data/windows/README.txt" DESTINATION .)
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
# The program's icon on the installer and the uninstaller; the Start-menu entry and Add/Remove
# show the window program's own.
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/resources/windows/orsa-updater.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/resources/windows/orsa-updater.ico")
# The last page offers to start the window.
set(CPACK_NSIS_MUI_FINISHPAGE_RUN "orsa-updater.exe")
# An earlier install is removed first, wherever it is (see the template's changes below).
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer (Unicode) for the 64-bit programs: it runs wherever they do, Wine's 64-bit
# build among them. Its version resource says what it installs (NSIS takes single quotes, which
# CPack's configuration file passes on unchanged).
set(CPACK_NSIS_DEFINES "Target amd64-unicode
  VIProductVersion '${PROJECT_VERSION}.0'
  VIFileVersion '${PROJECT_VERSION}.0'
  VIAddVersionKey /LANG=0 'ProductName' 'ORSA Kestrel Updater'
  VIAddVersionKey /LANG=0 'ProductVersion' '${PROJECT_VERSION}'
  VIAddVersionKey /LANG=0 'FileVersion' '${PROJECT_VERSION}'
  VIAddVersionKey /LANG=0 'FileDescription' 'ORSA Kestrel Updater ${PROJECT_VERSION} installer'
  VIAddVersionKey /LANG=0 'CompanyName' '${CPACK_PACKAGE_VENDOR}'
  VIAddVersionKey /LANG=0 'LegalCopyright' 'Copyright (C) the ORSA Kestrel Updater developers'")

# CPack's installer script asks for administrator rights. Ours runs as the user who starts it:
# that user's own folder (under AppData\Local\Programs) and Start menu, unless started with
# administrator rights, which install for all users under Program Files as before.
set(orsa_nsis_template_dir "${PROJECT_BINARY_DIR}/nsis")
file(READ "${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in" orsa_nsis_template)
#
# Installing again removes the earlier install first and goes into its folder, unless /D names
# one: CPack looks for it among the machine's installs alone, its uninstaller, run in place,
# cannot delete itself, and the folder is known from the user's registry (InstallDirRegKey) or,
# for an install for all users, from where the earlier uninstaller was ($R9). Uninstalling leaves
# no empty vendor key behind.
set(orsa_registry_key "Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@")
set(orsa_uninstall_key
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@")
foreach(replacement
    "RequestExecutionLevel admin|RequestExecutionLevel user"
    "$DOCUMENTS\\@CPACK_PACKAGE_INSTALL_DIRECTORY@|$LOCALAPPDATA\\Programs\\@CPACK_PACKAGE_INSTALL_DIRECTORY@"
    "InstallDir \"@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\"|InstallDir \"@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\"\n  InstallDirRegKey HKCU \"${orsa_registry_key}\" \"\""
    "ReadRegStr $0 HKLM \"${orsa_uninstall_key}\" \"UninstallString\"|ReadRegStr $0 HKCU \"${orsa_uninstall_key}\" \"UninstallString\"\n  StrCmp $0 \"\" 0 +2\n  ReadRegStr $0 HKLM \"${orsa_uninstall_key}\" \"UninstallString\""
    "  IfErrors uninst_failed inst|  IfErrors uninst_failed\n  Delete \"$0\"\n  RMDir \"$3\"\n  StrCpy $R9 $3\n  Goto inst"
    "      StrCpy $INSTDIR \"@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\"\n|      StrCpy $INSTDIR \"@CPACK_NSIS_INSTALL_ROOT@\\@CPACK_PACKAGE_INSTALL_DIRECTORY@\"\n  StrCmp \"$IS_DEFAULT_INSTALLDIR\" \"1\" 0 +3\n    StrCmp $R9 \"\" +2\n      StrCpy $INSTDIR $R9\n"
    "  DeleteRegKey /ifempty SHCTX \"${orsa_registry_key}\"|  DeleteRegKey /ifempty SHCTX \"${orsa_registry_key}\"\n  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\"")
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
