# What cmake --install puts where, in two components:
#   board  from the ARM build: the static orvexa3, kestrix.ko for its kernel
#          release, and the headers it shares with other programs of the board;
#   host   from the host build: edidinfo, hdmi-board, tools/measure-run and
#          what they run on (the simulated board, its module, an orvexa3 on
#          the simulated board), the sample EDIDs.
# Each build installs only its own component; manual pages go with the
# programs they describe.
include(${CMAKE_CURRENT_LIST_DIR}/manual_pages.cmake)

if(CMAKE_CROSSCOMPILING)
  install(TARGETS orvexa3_board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT board)
  hdmi_add_manual_page(${PROJECT_SOURCE_DIR}/app/orvexa3.1.scd board)
  # hdmi.h includes ioctl_encoding.h: the three are the shared interface.
  install(FILES modules/hdmi/hdmi.h modules/hdmi/audio.h modules/hdmi/ioctl_encoding.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT board)

  # The real-kernel module is built by Kbuild against a kernel tree, apart
  # from this build.
  set(KESTRIX_KO "" CACHE FILEPATH "kestrix.ko built for the board's kernel, installed with the board component")
  if(KESTRIX_KO)
    install(CODE "set(kestrix_ko [[${KESTRIX_KO}]])" COMPONENT board)
    install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_kernel_module.cmake COMPONENT board)
  else()
    message(STATUS "KESTRIX_KO not set: the board component has no kestrix.ko")
  endif()
else()
  hdmi_install_relative_path(bin_to_private ${CMAKE_INSTALL_BINDIR} ${HDMI_INSTALL_PRIVATE_DIR})
  set_target_properties(edidinfo hdmi-board PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_private}")
  set_target_properties(orvexa3 kestrix PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS edidinfo hdmi-board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT host)
  hdmi_add_manual_page(${PROJECT_SOURCE_DIR}/tools/edidinfo/edidinfo.1.scd host)
  hdmi_add_manual_page(${PROJECT_SOURCE_DIR}/tools/hdmi-board.1.scd host)
  install(TARGETS hdmisim kestrix orvexa3
          LIBRARY DESTINATION ${HDMI_INSTALL_PRIVATE_DIR} COMPONENT host
          RUNTIME DESTINATION ${HDMI_INSTALL_PRIVATE_DIR} COMPONENT host)

  # measure-run, with its default program the installed orvexa3.
  set(measure_run ${PROJECT_SOURCE_DIR}/tools/measure-run)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${measure_run})
  file(READ ${measure_run} script)
  set(checkout_default "DEFAULT_PROGRAM = \"../build/host/app/orvexa3\"")
  string(FIND "${script}" "${checkout_default}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "tools/measure-run has no line ${checkout_default}")
  endif()
  string(REPLACE "${checkout_default}" "DEFAULT_PROGRAM = \"${bin_to_private}/orvexa3\"" script "${script}")
  file(WRITE ${PROJECT_BINARY_DIR}/installed/measure-run "${script}")
  install(PROGRAMS ${PROJECT_BINARY_DIR}/installed/measure-run DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT host)

  # The samples with the README that gives the real displays' sources.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/edid/ DESTINATION ${HDMI_INSTALL_EDID_DIR} COMPONENT host)
endif()
