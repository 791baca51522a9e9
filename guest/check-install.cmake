# Installs the guest component and kestrix.ko into a scratch root with the
# prefix /usr, as for a workstation and a board, and checks where they go:
#   cmake -DBUILD=DIR -DSCRATCH=DIR -DKERNEL=NAME -DIMAGE=DIR -DKESTRIX_KO=PATH
#         -DKERNEL_TREE_FILE=FILE -DINSTALL_MODULE=install_kernel_module.cmake
#         -P check-install.cmake
# The guest goes to share/hdmi-output/guest/KERNEL, beside the other
# kernels' guests: the files of the build's guest folder IMAGE.
# The module goes to the folder of the release of the kernel it was built
# against, the one the guest boots: lib/modules/RELEASE/extra.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${SCRATCH})
set(prefix ${SCRATCH}/usr)

execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${SCRATCH}
                        ${CMAKE_COMMAND} --install ${BUILD} --component guest --prefix /usr
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --component guest failed")
endif()
file(GLOB built RELATIVE ${IMAGE} ${IMAGE}/*)
file(GLOB installed RELATIVE ${prefix} ${prefix}/*/*/*/*/*)
list(TRANSFORM built PREPEND share/hdmi-output/guest/${KERNEL}/)
list(SORT built)
list(SORT installed)
if(NOT installed STREQUAL built OR NOT "share/hdmi-output/guest/${KERNEL}/initramfs.cpio.gz" IN_LIST built)
  message(FATAL_ERROR "the guest component installed ${installed}, not the guest ${built}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -Dkestrix_ko=${KESTRIX_KO} -DCMAKE_INSTALL_PREFIX=${prefix}
                        -P ${INSTALL_MODULE}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installing ${KESTRIX_KO} failed")
endif()
file(READ ${KERNEL_TREE_FILE} tree)
string(STRIP "${tree}" tree)
file(STRINGS ${tree}/include/config/kernel.release release)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix}/lib ${prefix}/lib/*)
if(NOT installed STREQUAL "modules/${release}/extra/kestrix.ko")
  message(FATAL_ERROR "kestrix.ko of kernel ${release} installed as ${installed}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${KESTRIX_KO} ${prefix}/lib/${installed}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed kestrix.ko is not ${KESTRIX_KO}")
endif()
