# Cross-compiling the Windows tools on Linux with mingw-w64 (Debian's
# g++-mingw-w64-x86-64): 64-bit programs that need no DLL beside them,
# run under wine for the tests (wine64, with CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(XFRATE_MINGW_TRIPLE x86_64-w64-mingw32)

# The posix thread model: GCC 12's win32 model has no std::thread or
# std::mutex, which GoogleTest and the tests use.
set(CMAKE_C_COMPILER ${XFRATE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${XFRATE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${XFRATE_MINGW_TRIPLE}-windres)

# Headers and libraries from the cross tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${XFRATE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-times and winpthread linked in: a sysop copies two .exe
# files and nothing else.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Debian's wine64 loader runs the tests (the `wine` script in front of it
# wants a 32-bit wine beside it and says so on every start), through a
# script that keeps one wineserver for all of them. WINEPREFIX says where
# wine keeps its C: drive and registry (the windows preset: in the build).
find_program(XFRATE_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH
             DOC "The wine loader that runs the Windows tests")
if(XFRATE_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${XFRATE_WINE64})
endif()
