# The Linux install beside the programs (manual pages, AppStream entry, shell completion, licence)
# and the Debian package made of it. The desktop entry and icon are installed with the window
# program (app/qt).
set(orsa_data_dir "${PROJECT_SOURCE_DIR}/data")

# Each program's manual page, and bash completion for the terminal programs (bash-completion loads
# a program's completion on first use from a file of the program's name).
foreach(program orsa-updater orsa-updater-cli orsa-devsim)
  if(NOT TARGET ${program})
    continue()
  endif()
  install(FILES "${PROJECT_SOURCE_DIR}/docs/man/${program}.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(EXISTS "${orsa_data_dir}/completion/${program}")
    install(FILES "${orsa_data_dir}/completion/${program}"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  endif()
endforeach()

# Software centres read the component's id from the file's name.
set(ORSA_APPSTREAM_ID "io.github.orsa.KestrelUpdater")
set(ORSA_METAINFO "${PROJECT_BINARY_DIR}/data/${ORSA_APPSTREAM_ID}.metainfo.xml")
configure_file("${orsa_data_dir}/metainfo/${ORSA_APPSTREAM_ID}.metainfo.xml.in" "${ORSA_METAINFO}"
               @ONLY)
install(FILES "${ORSA_METAINFO}" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian keeps a package's licence in its doc folder under this name.
set(orsa_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES "${orsa_data_dir}/debian/copyright" "${PROJECT_SOURCE_DIR}/README.md"
        DESTINATION ${orsa_doc_dir})

set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
# The extended description under the summary line.
set(CPACK_PACKAGE_DESCRIPTION [[
Finds an ORSA70M or ORSA70MX device by its MIDI port pair (ALSA sequencer or
JACK), shows the installed and the new firmware of each component, and
rewrites them with the images built into the program. With a window
(orsa-updater), a terminal program (orsa-updater-cli) and a device simulator
(orsa-devsim).]])
# Library dependencies (Qt, RtMidi, JACK) read from the programs themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")
