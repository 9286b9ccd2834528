# Cross-compiling the Linux tools for 32-bit ARM (Debian's armhf: Raspberry
# Pi OS 32-bit) with g++-arm-linux-gnueabihf; the tests run under qemu-arm
# as a Cortex-A7, the ARMv7 that Debian's armhf requires (a Pi 2).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(XFRATE_CROSS_TRIPLE arm-linux-gnueabihf)
set(XFRATE_QEMU qemu-arm-static)
set(XFRATE_QEMU_CPU cortex-a7)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
