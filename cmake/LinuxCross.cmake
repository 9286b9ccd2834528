# What the ARM toolchains share: Debian's cross compiler for the triple that
# the toolchain file names (XFRATE_CROSS_TRIPLE), and qemu-user to run the
# tests as the target's processor (XFRATE_QEMU, XFRATE_QEMU_CPU).
#
# The target's C and C++ run-time libraries come from Debian's multiarch
# packages (libc6:arm64, libstdc++6:arm64), which put the target's dynamic
# loader where its programs look for it: qemu runs them as they are, with
# no -L (which would show the programs a sysroot as /). The presets build
# GoogleTest from Debian's sources (package googletest) with the build's
# own flags: a 32-bit target's multiarch GoogleTest was built with other
# sizes of off_t and time_t.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${XFRATE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${XFRATE_CROSS_TRIPLE}-g++)

# The compiler finds the target's headers and libraries itself (its cross
# tree and the multiarch directories of its triple); the programs that the
# build runs are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(XFRATE_QEMU_PROGRAM NAMES ${XFRATE_QEMU} DOC "The emulator that runs the target's tests (qemu-user-static)")
if(XFRATE_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${XFRATE_QEMU_PROGRAM} -cpu ${XFRATE_QEMU_CPU})
else()
  message(STATUS "No ${XFRATE_QEMU} (qemu-user-static): the tests can't run on this machine")
endif()
