# The Debian package (`cpack -G DEB` in the build folder, or `./run package`): the module in the system's CLAP,
# VST3 and LV2 folders and r318 in /usr/bin, as `cmake --install` puts them under the prefix /usr. The
# libraries it needs are found by dpkg-shlibdeps from the installed files.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME r318)
set(CPACK_PACKAGE_VENDOR Wrenfield)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sorvane R318-212II guitar amplifier simulation (CLAP, VST3, LV2) and its host r318")
set(CPACK_PACKAGE_DESCRIPTION "A schematic-level simulation of a two-channel, 100 W solid-state guitar \
amplifier, as one module for CLAP, VST3 and LV2 hosts, and r318, a command-line host that re-amps recordings and \
plays live through JACK.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Wrenfield")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package needs the module, r318 and the LV2 bundle, not the tests: installing builds nothing itself, the
# targets are built first (`./run package`).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
