# What cmake --install puts where, in two components:
#   board  from the ARM build: the static orvexa3 and hdmid, kestrix.ko for its kernel
#          release, and the headers it shares with other programs of the board;
#   host   from the host build: edidinfo, hdmi-board, tools/measure-run,
#          tools/guest-run and what they run on (the simulated board, its
#          module, an orvexa3 on the simulated board, the guest's boot
#          scripts), the sample EDIDs;
#   guest  from the guest build: the guest that tools/guest-run boots.
# Each build installs only its own components; manual pages go with the
# programs they describe.
include(${CMAKE_CURRENT_LIST_DIR}/manual_pages.cmake)

if(CMAKE_CROSSCOMPILING)
  install(TARGETS orvexa3_board hdmid_board RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT board)
  hdmi_add_manual_page(${PROJECT_SOURCE_DIR}/app/orvexa3.1.scd board)
  hdmi_add_manual_page(${PROJECT_SOURCE_DIR}/app/hdmid.1.scd board)
  # hdmi.h includes ioctl_encoding.h: the three are the shared interface,
  # in a folder of the driver's name (#include <kestrix/hdmi.h>).
  install(FILES modules/hdmi/hdmi.h modules/hdmi/audio.h modules/hdmi/ioctl_encoding.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kestrix COMPONENT board)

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
  # The tools' pages refer to it, and the host runs its own orvexa3.
  hdmi_add_manual_page(${PROJECT_SOURCE_DIR}/app/orvexa3.1.scd host)
  install(TARGETS hdmisim kestrix orvexa3
          LIBRARY DESTINATION ${HDMI_INSTALL_PRIVATE_DIR} COMPONENT host
          RUNTIME DESTINATION ${HDMI_INSTALL_PRIVATE_DIR} COMPONENT host)

  # The tools of tools/ that are scripts, each line that says where a thing
  # is from the script's folder in a checkout replaced by the installed
  # place: hdmi_install_tool(SCRIPT CHECKOUT_LINE INSTALLED_LINE...).
  function(hdmi_install_tool script)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
    file(READ ${script} text)
    while(ARGN)
      list(POP_FRONT ARGN checkout installed)
      string(FIND "${text}" "${checkout}" found)
      if(found EQUAL -1)
        message(FATAL_ERROR "${script} has no line ${checkout}")
      endif()
      string(REPLACE "${checkout}" "${installed}" text "${text}")
    endwhile()
    get_filename_component(name ${script} NAME)
    file(WRITE ${PROJECT_BINARY_DIR}/installed/${name} "${text}")
    install(PROGRAMS ${PROJECT_BINARY_DIR}/installed/${name} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT host)
  endfunction()

  # measure-run, with its default program the installed orvexa3.
  hdmi_install_tool(${PROJECT_SOURCE_DIR}/tools/measure-run
    "DEFAULT_PROGRAM = \"../build/host/app/orvexa3\"" "DEFAULT_PROGRAM = \"${bin_to_private}/orvexa3\""
    [=[VERSION = re.search(r"^project\(\S+ VERSION ([\d.]+)", open(os.path.join(HERE, "../CMakeLists.txt")).read(), re.M)[1]]=]
    "VERSION = \"${PROJECT_VERSION}\"")
  # guest-run, with the installed boot scripts and the installed guest.
  hdmi_add_manual_page(${PROJECT_SOURCE_DIR}/tools/measure-run.1.scd host)
  hdmi_install_relative_path(bin_to_guest ${CMAKE_INSTALL_BINDIR} ${HDMI_INSTALL_GUEST_DIR})
  hdmi_install_tool(${PROJECT_SOURCE_DIR}/tools/guest-run
    "helpers=$here/../guest" "helpers=$here/${bin_to_private}"
    "echo \"\${HDMI_GUEST_BUILD:-$here/../build/$(build_of \"$1\")}/guest/image\"" "echo \"$here/${bin_to_guest}/$1\""
    [[version=$(sed -n 's/^project([^ ]* VERSION \([^ )]*\).*/\1/p' "$here/../CMakeLists.txt")]]
    "version=${PROJECT_VERSION}")
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/guest/run-guest ${PROJECT_SOURCE_DIR}/guest/edid-binary
          DESTINATION ${HDMI_INSTALL_PRIVATE_DIR} COMPONENT host)
  hdmi_add_manual_page(${PROJECT_SOURCE_DIR}/tools/guest-run.1.scd host)

  # The samples with the README that gives the real displays' sources.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/edid/ DESTINATION ${HDMI_INSTALL_EDID_DIR} COMPONENT host)
endif()
