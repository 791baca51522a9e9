# A user-side program in each of its builds:
#   hdmi_add_program(NAME SOURCES file... [LIBRARIES target...])
# - NAME runs on the simulated board: linked with hdmisim, which implements
#   lib/sys.h by routing the device paths to the board's models. Host
#   tools and end-to-end tests use this one, in the host and in the ARM
#   build (there under qemu-arm).
# - NAME_board, in the ARM build only, is the deliverable for the board:
#   statically linked with hdmi_sys_linux, so that it opens the real device
#   nodes; written as board/NAME in the build tree.
# LIBRARIES are the user-side libraries the program calls. They reach the
# system only through sys.h (the EDID file reader, hdmiedidfile, reads
# files with the C library) and must not link an implementation of it
# themselves: the program's build chooses it.
#
#   hdmi_link_for_board(TARGET)
# Links an executable as every program for the board is linked (NAME_board
# above, the guest's test programs): statically, against the C library of
# the cross toolchain (glibc), with the board's start-up (lib/start) as its
# entry point and its pthread_join, so that it runs on the board's Linux
# 2.6.28 as on later kernels. The targets so linked are listed in the global property
# HDMI_BOARD_PROGRAMS (the guest runs each).
function(hdmi_link_for_board target)
  target_link_libraries(${target} PRIVATE hdmi_board_start)
  target_link_options(${target} PRIVATE -static -Wl,--entry=board_start -Wl,--wrap=pthread_join)
  set_property(GLOBAL APPEND PROPERTY HDMI_BOARD_PROGRAMS ${target})
endfunction()

function(hdmi_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} hdmisim)
  if(CMAKE_CROSSCOMPILING)
    add_executable(${name}_board ${arg_SOURCES})
    target_link_libraries(${name}_board PRIVATE ${arg_LIBRARIES} hdmi_sys_linux)
    hdmi_link_for_board(${name}_board)
    set_target_properties(${name}_board PROPERTIES
      OUTPUT_NAME ${name}
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/board)
  endif()
endfunction()
