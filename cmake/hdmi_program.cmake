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
# system only through sys.h and must not link an implementation of it
# themselves: the program's build chooses it.
function(hdmi_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} hdmisim)
  if(CMAKE_CROSSCOMPILING)
    add_executable(${name}_board ${arg_SOURCES})
    target_link_libraries(${name}_board PRIVATE ${arg_LIBRARIES} hdmi_sys_linux)
    target_link_options(${name}_board PRIVATE -static)
    set_target_properties(${name}_board PROPERTIES
      OUTPUT_NAME ${name}
      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/board)
  endif()
endfunction()
