# Debian packages of the install components, by CPack: each build packages
# the component it installs (cmake/install_rules.cmake), so the summary and
# the description are the one component's.
#   cpack --config build/host/CPackConfig.cmake -B DIR   hdmi-output-host, this machine's architecture
#   cpack --config build/arm/CPackConfig.cmake -B DIR    hdmi-output-board, armel
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hdmi-output)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(HDMI_PACKAGE_MAINTAINER "HDMI output stack developers <hdmi-output@example.invalid>" CACHE STRING
    "the packages' maintainer, as NAME <ADDRESS>: their Maintainer field and changelog")
set(CPACK_PACKAGE_CONTACT "${HDMI_PACKAGE_MAINTAINER}")
if(HDMI_PACKAGE_MAINTAINER MATCHES "@example\\.invalid>")
  message(STATUS "HDMI_PACKAGE_MAINTAINER not set: the packages name a placeholder maintainer address")
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_STRIP_FILES ON)

if(CMAKE_CROSSCOMPILING)
  set(CPACK_COMPONENTS_ALL board)
  set(CPACK_DEBIAN_BOARD_PACKAGE_NAME hdmi-output-board)
  # ARMv6, 32-bit little-endian EABI with soft floating point: Debian's armel.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armel)
  # orvexa3 is static and the module needs only its kernel: no dependencies.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HDMI output of the ARMv6 board")
  string(CONCAT CPACK_DEBIAN_BOARD_DESCRIPTION
      "orvexa3 brings the board's HDMI output up from the sink's EDID and keeps it\n"
      "running; the kestrix kernel module drives the HDMI transmitter and the LCD\n"
      "controller that feeds it through /dev/hdmi. With the headers of the records\n"
      "and commands of /dev/hdmi for other programs of the board.")
else()
  set(CPACK_COMPONENTS_ALL host)
  set(CPACK_DEBIAN_HOST_PACKAGE_NAME hdmi-output-host)
  set(CPACK_DEBIAN_HOST_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_HOST_PACKAGE_DEPENDS python3)
  # guest-run boots the guest, installed from a guest build, with these.
  set(CPACK_DEBIAN_HOST_PACKAGE_SUGGESTS "qemu-system-arm, cpio")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HDMI output stack tools on a simulated board")
  string(CONCAT CPACK_DEBIAN_HOST_DESCRIPTION
      "edidinfo prints what the HDMI library makes of a sink's EDID file,\n"
      "hdmi-board is the console of a simulated board running the kestrix driver,\n"
      "and measure-run measures one run of orvexa3 on it. With sample sink EDIDs,\n"
      "and guest-run, which runs a program in an emulated ARMv6 Linux machine\n"
      "with the kestrix kernel module loaded (the guest, from a guest build).")
endif()

# What every Debian package carries in /usr/share/doc/PACKAGE: the
# machine-readable copyright file (the project GPL-2.0-only, the real
# displays' EDIDs CC BY 4.0) and the changelog; and the lintian overrides,
# each with its reason, of what lintian reports and is intended.
if(CMAKE_CROSSCOMPILING)
  set(hdmi_package_component board)
else()
  set(hdmi_package_component host)
endif()
set(hdmi_package hdmi-output-${hdmi_package_component})
set(hdmi_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/packaging/changelog.in ${hdmi_changelog} @ONLY)
add_custom_command(OUTPUT ${hdmi_changelog}.gz
  COMMAND gzip -9nkf ${hdmi_changelog}
  DEPENDS ${hdmi_changelog}
  COMMENT "Package changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${hdmi_changelog}.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/packaging/copyright ${hdmi_changelog}.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${hdmi_package} COMPONENT ${hdmi_package_component})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/packaging/${hdmi_package}.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${hdmi_package}
        COMPONENT ${hdmi_package_component})

include(CPack)
