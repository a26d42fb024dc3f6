# What `cmake --install` puts beside the programs, and the packages CPack makes of it: on Linux a
# Debian package (cpack -G DEB), on Windows an installer and a plain archive (cpack -G "NSIS;ZIP").
# Every version in them is the project's one version, PROJECT_VERSION.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME "orsa-kestrel-updater")
set(CPACK_PACKAGE_VENDOR "ORSA")
set(CPACK_PACKAGE_CONTACT "ORSA Kestrel Updater developers <updater@orsa.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Firmware updater for the ORSA70M and ORSA70MX")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/orsa/kestrel-updater")
# The programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  include(WindowsPackage)
else()
  include(LinuxPackage)
endif()

include(CPack)
