# The board: ARMv6 in ARM state, 32-bit little-endian EABI, built with
# Debian's arm-linux-gnueabi cross toolchain. What this build makes runs on
# the build machine under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
# -Wno-psabi: GCC notes where its argument passing differs from GCC before
# 7.1; everything here is built by the one compiler.
set(CMAKE_C_FLAGS_INIT "-march=armv6 -marm")
set(CMAKE_CXX_FLAGS_INIT "-march=armv6 -marm -Wno-psabi")

# Libraries, headers and packages come from the target's root only; the
# build machine's would link or compile for the wrong machine.
set(HDMI_TARGET_ROOT /usr/arm-linux-gnueabi)
set(CMAKE_FIND_ROOT_PATH ${HDMI_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Header-only packages are taken from the build machine (cross/Find*.cmake).
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/cross)

# Tests, and test discovery at build time, run through the user-mode
# emulator; -L gives it the target's dynamic loader and libraries.
find_program(HDMI_QEMU_ARM qemu-arm-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HDMI_QEMU_ARM} -L ${HDMI_TARGET_ROOT})
