# How every target of the project is compiled: the language level, the
# warnings and the run-time checks live on one interface target,
# build_options, that each target links (PRIVATE), instead of in
# directory-wide flags. Included by the main build and by the fuzz build.
#
#   XFRATE_WERROR      warnings are errors
#   XFRATE_ASSERTIONS  the standard library checks its preconditions
#                      (_GLIBCXX_ASSERTIONS: bounds of operator[], front() of
#                      an empty container and the like)
#   XFRATE_SANITIZE    AddressSanitizer and UndefinedBehaviorSanitizer, with
#                      float-to-integer overflow, which -fsanitize=undefined
#                      leaves out
#   XFRATE_HARDEN      the hardening that distributions build their packages
#                      with (on): fortified library calls in optimised
#                      builds, a stack protector, a position-independent
#                      executable, relocations read-only and bound at start.
#                      Not with the sanitizers, which check more and stand
#                      in for the fortified calls. XFRATE_HARDENED says
#                      whether it is in force.
#
# xfrate_check_build_options() at the end of a build's top-level list fails
# the configuration when a target doesn't link build_options, so that a new
# target can't quietly go without the warnings or the sanitizers.

option(XFRATE_WERROR "Treat compiler warnings as errors" OFF)
option(XFRATE_ASSERTIONS "Check the standard library's preconditions (_GLIBCXX_ASSERTIONS)" OFF)
option(XFRATE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(XFRATE_HARDEN "Harden the programs: fortified calls, stack protector, PIE, full RELRO" ON)

# Plain C++20 (-std=c++20, not gnu++20) wherever cxx_std_20 is asked for.
set(CMAKE_CXX_EXTENSIONS OFF)

# A 32-bit Linux target (armhf) gets 64-bit file offsets, inode numbers and
# times, as a 64-bit one has them: with 32-bit ones a directory read fails
# once an entry's offset or number is past 2^31 (ext4's hashed offsets are),
# and a time past 2038 can't be held. For the whole build, GoogleTest's
# sources too, since these sizes are part of every interface that holds a
# struct stat or a time_t.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

add_library(build_options INTERFACE)
target_compile_features(build_options INTERFACE cxx_std_20)
target_compile_options(build_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
if(XFRATE_WERROR)
  target_compile_options(build_options INTERFACE -Werror)
endif()
# GCC on 32-bit ARM notes each call whose argument passing differs from
# GCC 6's; everything here is built by one compiler.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
  target_compile_options(build_options INTERFACE -Wno-psabi)
endif()
if(XFRATE_ASSERTIONS)
  target_compile_definitions(build_options INTERFACE _GLIBCXX_ASSERTIONS)
endif()
if(XFRATE_SANITIZE)
  set(sanitizers -fsanitize=address,undefined,float-cast-overflow)
  target_compile_options(build_options INTERFACE ${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(build_options INTERFACE ${sanitizers})
endif()

# Level 3 of _FORTIFY_SOURCE (sizes known only at run time checked too)
# needs GCC 12 and glibc 2.34; glibc quietly lowers the level for an older
# compiler, so ask the headers what they took.
function(xfrate_fortify_level result)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles([[
    #include <cstring>
    #if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < 3
    #error "_FORTIFY_SOURCE=3 not in force"
    #endif
    int main() { return 0; }
  ]] XFRATE_FORTIFY_SOURCE_3)
  if(XFRATE_FORTIFY_SOURCE_3)
    set(${result} 3 PARENT_SCOPE)
  else()
    set(${result} 2 PARENT_SCOPE)
  endif()
endfunction()

set(XFRATE_HARDENED OFF)
if(XFRATE_HARDEN AND WIN32)
  # Windows' own terms: images that load anywhere (ASLR, high entropy) with
  # no executable data; mingw-w64's fortified calls and stack protector
  # come with its libssp, linked in statically.
  set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  target_compile_options(build_options INTERFACE -fstack-protector-strong
                         "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  target_link_options(build_options INTERFACE -fstack-protector-strong -Wl,--dynamicbase -Wl,--high-entropy-va
                      -Wl,--nxcompat)
  set(XFRATE_HARDENED ON)
  message(STATUS "Hardened: _FORTIFY_SOURCE=2 (optimised builds), -fstack-protector-strong, --dynamicbase --high-entropy-va --nxcompat")
elseif(XFRATE_HARDEN AND NOT XFRATE_SANITIZE)
  include(CheckPIESupported)
  check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES CXX)
  if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "XFRATE_HARDEN: the linker can't make position-independent executables: ${pie_output}")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # CMake compiles a position-independent static library as -fPIC, code for
  # a shared library; ours go only into executables, where -fPIE (the last
  # such flag counts) lets their own calls bind locally. With -fPIC, GCC 12
  # at -O3 also takes a string assignment for an overlapping copy.
  set(static_library $<STREQUAL:$<TARGET_PROPERTY:TYPE>,STATIC_LIBRARY>)
  target_compile_options(build_options INTERFACE $<${static_library}:-fPIE>)
  xfrate_fortify_level(fortify_level)
  # Without optimisation glibc has nothing to fortify and warns so; an
  # earlier -D_FORTIFY_SOURCE from the toolchain would clash with ours.
  set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  target_compile_options(build_options INTERFACE -fstack-protector-strong
                         "$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${fortify_level}>")
  target_link_options(build_options INTERFACE -Wl,-z,relro -Wl,-z,now)
  set(XFRATE_HARDENED ON)
  message(STATUS "Hardened: _FORTIFY_SOURCE=${fortify_level} (optimised builds), -fstack-protector-strong, PIE, -z relro -z now")
endif()

function(xfrate_check_build_options)
  set(directories ${CMAKE_CURRENT_SOURCE_DIR})
  set(unlinked)
  while(directories)
    list(POP_FRONT directories directory)
    # Others' sources, added as SYSTEM (GoogleTest in a cross build), keep their own flags.
    get_property(system DIRECTORY ${directory} PROPERTY SYSTEM)
    if(system)
      continue()
    endif()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    list(APPEND directories ${subdirectories})
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        get_target_property(libraries ${target} LINK_LIBRARIES)
        if(NOT build_options IN_LIST libraries)
          list(APPEND unlinked ${target})
        endif()
      endif()
    endforeach()
  endwhile()
  if(unlinked)
    list(JOIN unlinked ", " unlinked)
    message(FATAL_ERROR "These targets don't link build_options (warnings, language level, checks): ${unlinked}")
  endif()
endfunction()
