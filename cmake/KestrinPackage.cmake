# The installed program and its Debian package:
#   bin/                         kestrin, kestrin-cli, tolvane-sim
#   share/kestrin/               the wiring pictures, chips.conf (kinds beyond the built-in ones),
#                                the English catalogue kestrin_en.qm
#   share/applications/          kestrin.desktop
#   share/icons/hicolor/         the icon at 48 and 128 pixels and scalable
#   share/man/man1/              the three manual pages, compressed
# scripts/package.sh builds build/kestrin_<version>_amd64.deb from it.
include(GNUInstallDirs)

foreach(program kestrin kestrin-cli tolvane-sim)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(KESTRIN_RESOURCES ${PROJECT_SOURCE_DIR}/resources)
file(GLOB KESTRIN_PICTURE_FILES CONFIGURE_DEPENDS ${KESTRIN_RESOURCES}/*.jpg)
install(FILES ${KESTRIN_PICTURE_FILES} ${KESTRIN_RESOURCES}/chips.conf
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrin)
if(KESTRIN_QM_FILES)
  install(FILES ${KESTRIN_QM_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrin)
endif()
install(FILES ${KESTRIN_RESOURCES}/kestrin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48x48 128x128)
  install(FILES ${KESTRIN_RESOURCES}/icons/${size}/kestrin.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${KESTRIN_RESOURCES}/icons/scalable/kestrin.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages are installed compressed, as Debian keeps them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(KESTRIN_MAN_PAGES)
foreach(page kestrin kestrin-cli tolvane-sim)
  set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.1)
  set(packed ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${packed}
    DEPENDS ${source} VERBATIM)
  list(APPEND KESTRIN_MAN_PAGES ${packed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${KESTRIN_MAN_PAGES})
install(FILES ${KESTRIN_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrin")
set(CPACK_PACKAGE_CONTACT "Kestrin team <team@kestrin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "read, edit and write I2C serial EEPROMs through the Tolvane bridge")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrin reads twenty-three kinds of I2C serial EEPROM (128 bytes to 256 KiB), and\n\
kinds of the user's own, through the Tolvane serial-to-I2C bridge into a hex-and-character dump, edits it in place and\n\
writes it back, and loads and saves raw binary and Intel HEX images. The package\n\
holds the window program, the kestrin-cli command-line companion and tolvane-sim,\n\
a simulated bridge on a pseudo-terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The runtime libraries (Qt 6 widgets, libjpeg, zlib, inih for the chip files, the C++ library)
# as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
include(CPack)
