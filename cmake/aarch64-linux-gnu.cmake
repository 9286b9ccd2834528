# Cross-compiling the Linux tools for 64-bit ARM (Debian's arm64: Raspberry
# Pi OS 64-bit) with g++-aarch64-linux-gnu; the tests run under
# qemu-aarch64 as a Cortex-A53, the core of a Pi 3 and a Zero 2.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(XFRATE_CROSS_TRIPLE aarch64-linux-gnu)
set(XFRATE_QEMU qemu-aarch64-static)
set(XFRATE_QEMU_CPU cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
