# A header-only package of the build machine for the cross build: its own
# header directory, linked into the build tree, is all that goes on the
# include path, so that no other header of the build machine (its C library
# above all) can stand in for the target's.
#
# hdmi_host_headers(PACKAGE TARGET HEADER): HEADER is the package's main
# header relative to the include directory, e.g. nlohmann/json.hpp; its first
# path component is the directory linked.
include(FindPackageHandleStandardArgs)

macro(hdmi_host_headers package target header)
  find_path(${package}_INCLUDE_DIR ${header} NO_CMAKE_FIND_ROOT_PATH)
  find_package_handle_standard_args(${package} REQUIRED_VARS ${package}_INCLUDE_DIR)
  if(${package}_FOUND AND NOT TARGET ${target})
    string(REGEX REPLACE "/.*" "" _hdmi_header_dir ${header})
    set(_hdmi_stage ${CMAKE_BINARY_DIR}/host-headers/${package})
    file(MAKE_DIRECTORY ${_hdmi_stage})
    file(CREATE_LINK ${${package}_INCLUDE_DIR}/${_hdmi_header_dir} ${_hdmi_stage}/${_hdmi_header_dir} SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_hdmi_stage})
  endif()
endmacro()
