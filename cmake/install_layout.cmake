# Where an install puts things, relative to the prefix (cmake --install
# --prefix, DESTDIR in front). Nothing is written outside the prefix: the
# board's kernel module goes to PREFIX/lib/modules/RELEASE/extra, which is
# /lib/modules on a root filesystem whose /lib is /usr/lib.
include(GNUInstallDirs)

# The simulated board's library, the module it loads, the orvexa3 it runs
# (for tools/measure-run) and the scripts that boot the guest (for
# tools/guest-run): private to the host tools. In the architecture's own
# library folder where there is one (lib/x86_64-linux-gnu/hdmi-output), as
# Debian keeps a package's private libraries, which are no business of the
# dynamic linker's cache.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(HDMI_INSTALL_PRIVATE_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/hdmi-output)
else()
  set(HDMI_INSTALL_PRIVATE_DIR lib/hdmi-output)
endif()
# The sample sink EDIDs, the simulated board's default sink among them.
set(HDMI_INSTALL_EDID_DIR ${CMAKE_INSTALL_DATADIR}/hdmi-output/edid)
# The guest tools/guest-run boots (the guest build's component guest).
set(HDMI_INSTALL_GUEST_DIR ${CMAKE_INSTALL_DATADIR}/hdmi-output/guest)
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
