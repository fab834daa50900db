# The Debian package, built from an installed tree by `cpack -G DEB` in the
# build folder: the files of cmake/install.cmake under /usr, the package
# version the programs' own (read at packaging time, when the build has
# written it), and the shared libraries the programs need declared as
# dependencies by dpkg-shlibdeps (dpkg-dev): the C library and its maths
# library for synthoseis, which carries its C++ runtime; the C++ runtime
# as well for synthoseis-kit.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME synthoseis)
set(CPACK_PACKAGE_VENDOR "SYNTHOSEIS")
set(CPACK_PACKAGE_CONTACT "SYNTHOSEIS developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "artificial earthquake ground motions matching a target design spectrum")
set(CPACK_PACKAGE_DESCRIPTION
    "synthoseis generates an artificial ground-motion acceleration history whose
response spectrum matches a target design spectrum, and writes a fixed-layout
report. synthoseis-kit explains input decks, exports the motion (PEER AT2,
OpenSees, CSV, JSON), draws a report page and runs suites of motions.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Read by cpack when it packages: the version and the dependency check.
configure_file(${PROJECT_SOURCE_DIR}/cmake/cpack_project_config.cmake.in
               ${PROJECT_BINARY_DIR}/cpack_project_config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack_project_config.cmake)
include(CPack)
