# Where an install puts things, relative to the prefix (cmake --install
# --prefix, DESTDIR in front). Nothing is written outside the prefix: the
# board's kernel module goes to PREFIX/lib/modules/RELEASE/extra, which is
# /lib/modules on a root filesystem whose /lib is /usr/lib.
include(GNUInstallDirs)

# The simulated board's library, the module it loads and the orvexa3 it
# runs (for tools/measure-run): private to the host tools.
set(HDMI_INSTALL_PRIVATE_DIR lib/hdmi-output)
# The sample sink EDIDs, the simulated board's default sink among them.
set(HDMI_INSTALL_EDID_DIR ${CMAKE_INSTALL_DATADIR}/hdmi-output/edid)
foreach(dir CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_MANDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} must be relative to the prefix, not ${${dir}}")
  endif()
endforeach()

# PATH as seen from FROM, both relative to the prefix.
function(hdmi_install_relative_path out from path)
  file(RELATIVE_PATH relative /prefix/${from} /prefix/${path})
  set(${out} ${relative} PARENT_SCOPE)
endfunction()
