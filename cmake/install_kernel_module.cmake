# Install step of the board component: the module, named kestrix.ko whatever
# the given file is called, into the module folder of the kernel release it
# was built for, the first word of its vermagic. Run at install time, so that
# the module may be built after configuring.
#   install(CODE "set(kestrix_ko [[PATH]])") then install(SCRIPT this)
if(NOT EXISTS "${kestrix_ko}")
  message(FATAL_ERROR "kestrix.ko: ${kestrix_ko} does not exist; build it first")
endif()
file(STRINGS "${kestrix_ko}" vermagic REGEX "^vermagic=" LIMIT_COUNT 1)
if(NOT vermagic MATCHES "^vermagic=([^ ]+)")
  message(FATAL_ERROR "kestrix.ko: ${kestrix_ko} has no vermagic; is it a kernel module?")
endif()
file(INSTALL "${kestrix_ko}" DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/modules/${CMAKE_MATCH_1}/extra"
     RENAME kestrix.ko)
