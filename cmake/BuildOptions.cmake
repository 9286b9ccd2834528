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
#
# xfrate_check_build_options() at the end of a build's top-level list fails
# the configuration when a target doesn't link build_options, so that a new
# target can't quietly go without the warnings or the sanitizers.

option(XFRATE_WERROR "Treat compiler warnings as errors" OFF)
option(XFRATE_ASSERTIONS "Check the standard library's preconditions (_GLIBCXX_ASSERTIONS)" OFF)
option(XFRATE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# Plain C++20 (-std=c++20, not gnu++20) wherever cxx_std_20 is asked for.
set(CMAKE_CXX_EXTENSIONS OFF)

add_library(build_options INTERFACE)
target_compile_features(build_options INTERFACE cxx_std_20)
target_compile_options(build_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
if(XFRATE_WERROR)
  target_compile_options(build_options INTERFACE -Werror)
endif()
if(XFRATE_ASSERTIONS)
  target_compile_definitions(build_options INTERFACE _GLIBCXX_ASSERTIONS)
endif()
if(XFRATE_SANITIZE)
  set(sanitizers -fsanitize=address,undefined,float-cast-overflow)
  target_compile_options(build_options INTERFACE ${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(build_options INTERFACE ${sanitizers})
endif()

function(xfrate_check_build_options)
  set(directories ${CMAKE_CURRENT_SOURCE_DIR})
  set(unlinked)
  while(directories)
    list(POP_FRONT directories directory)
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
