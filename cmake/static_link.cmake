# Whether the executable links statically, included by the top CMakeLists.txt.
#
#   VOLMO_STATIC=AUTO (the default)  static where a static C++ program links here, else dynamic
#   VOLMO_STATIC=ON                  static, whatever the check says (the release packages)
#   VOLMO_STATIC=OFF                 dynamic (the sanitizer and fuzz builds)
#
# A static link needs the static C and C++ runtime libraries (libc.a, libstdc++.a). Debian's
# libc6-dev and g++ bring them; Fedora, RHEL and their kin keep them in packages of their own
# (glibc-static, libstdc++-static) that few machines have. Without them the executable links
# dynamically and needs the system's C and C++ runtime libraries beside it.
#
# The choice leaves VOLMO_STATIC as a plain ON or OFF variable that hides the cache entry, so
# that the rest of the build reads it with if(VOLMO_STATIC). VOLMO_STATIC_LINK_WORKS holds what
# the check found (the test victims link statically when it is true).
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

set(VOLMO_STATIC AUTO CACHE STRING
  "Link the executable statically, so it needs no runtime library beside it: AUTO, ON or OFF")
set_property(CACHE VOLMO_STATIC PROPERTY STRINGS AUTO ON OFF)

# A tiny program that needs both libraries, linked as the executable would be: -static-pie on
# Linux (-static elsewhere), and never instrumented (a sanitizer's runtime cannot link
# statically; the victims opt out too).
if(MSVC)
  set(VOLMO_STATIC_LINK_WORKS TRUE)  # the static runtime (/MT) comes with every Visual Studio
else()
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  if(NOT WIN32)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  endif()
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    string(APPEND CMAKE_REQUIRED_FLAGS " -fno-sanitize=all")
    list(APPEND CMAKE_REQUIRED_LINK_OPTIONS -fno-sanitize=all)
  endif()
  check_cxx_source_compiles([[
#include <cstdio>
#include <iostream>
#include <string>
int main(int argc, char** argv) {
  std::string name(argv[0]);
  std::cout << name << argc << std::endl;
  return std::printf("%d", argc) < 0;
}]] VOLMO_STATIC_LINK_WORKS)
  cmake_pop_check_state()
endif()

# A static PIE relocates itself before main: each pointer in its data gets the load address added.
# Packed relative relocations (DT_RELR) describe those pointers in a bitmap, a few bytes for a
# page of them, where the classic table spends 24 bytes on each; the start-up reads less and
# touches fewer pages. It needs binutils 2.38 and, in a static executable, a C library that
# applies them before main: glibc 2.36 or later. An older linker ignores the option with a
# warning, which the check takes for a failure. VOLMO_PACKED_RELOCATIONS holds what it found.
if(NOT MSVC AND NOT WIN32 AND VOLMO_STATIC_LINK_WORKS)
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_QUIET ON)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie -Wl,-z,pack-relative-relocs)
  check_cxx_source_compiles([[
#include <cstdio>
#if !defined(__GLIBC__) || __GLIBC__ < 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ < 36)
#error this C library does not apply packed relative relocations in a static executable
#endif
int main(int argc, char**) { return std::printf("%d", argc) < 0; }]] VOLMO_PACKED_RELOCATIONS
    FAIL_REGEX "pack-relative-relocs ignored" "unrecognized option")
  cmake_pop_check_state()
endif()

string(TOUPPER "${VOLMO_STATIC}" volmo_static_choice)
if(volmo_static_choice STREQUAL "AUTO")
  if(VOLMO_STATIC_LINK_WORKS)
    set(VOLMO_STATIC ON)
  else()
    message(STATUS "Static C/C++ libraries missing (Fedora/RHEL: glibc-static libstdc++-static): "
      "linking volmo dynamically")
    set(VOLMO_STATIC OFF)
  endif()
elseif(VOLMO_STATIC)
  set(VOLMO_STATIC ON)
else()
  set(VOLMO_STATIC OFF)
endif()
unset(volmo_static_choice)
