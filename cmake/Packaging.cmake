# The Debian package of the installed programs: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME "orsa-kestrel-updater")
set(CPACK_PACKAGE_VENDOR "ORSA")
set(CPACK_PACKAGE_CONTACT "ORSA Kestrel Updater developers <updater@orsa.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Firmware updater for the ORSA70M and ORSA70MX")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
# Library dependencies (Qt, RtMidi) read from the programs themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
include(CPack)
