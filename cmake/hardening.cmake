# The hardening that distributions give the tools an administrator runs as root, applied to the
# shipped executable and to the libraries of our own code that it links. Included by the top
# CMakeLists.txt once the targets exist. tests/packaging/check_hardening.sh reads the result.
#
# Linux (GCC or Clang):
#   -fPIE                      code for the static position-independent link (-static-pie,
#                              asked for where the executable is defined);
#   -fstack-protector-strong   a canary in every frame that holds an array or takes an address;
#   -D_FORTIFY_SOURCE=3        bounds-checked variants (__*_chk) of the C library's copies where
#                              the compiler knows the size; it needs optimisation, so a Debug
#                              build (the sanitizer and fuzz presets, -O0/-O1) goes without;
#   -fstack-clash-protection   large frames touch each page, so the stack cannot jump its guard;
#   -fcf-protection            (x86-64) endbr64 landing pads and shadow-stack-ready code (the
#                              static executable has no IBT/SHSTK note while the C library it
#                              takes from Debian 12 is built without one);
#   -z relro -z now            relocations resolved at start, then made read-only;
#   -z noexecstack             a stack that is never executable.
# Windows (mingw-w64): address randomisation with high entropy, DEP (NX), both defaults of
#   binutils written out here so that no toolchain can drop them, and the stack protector:
#   volmo.exe brings its own canary and failure (platform/windows/stack_protector.cpp), which
#   load no library before wmain; the other programs that link our libraries take libssp's.
set(volmo_hardened_code volmo volmo_program)
if(TARGET volmo_linux_layer)
  list(APPEND volmo_hardened_code volmo_linux_layer)
endif()

if(MSVC)
  # The MSVC linker's defaults (/DYNAMICBASE, /HIGHENTROPYVA, /NXCOMPAT) and /GS already hold.
  return()
endif()

foreach(target IN LISTS volmo_hardened_code)
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
endforeach()

if(WIN32)
  # mingw-w64's __stack_chk_fail is in libssp, which the driver links when it is given the flag:
  # so is every program that links our libraries (the unit tests too).
  target_link_options(volmo_program INTERFACE -fstack-protector-strong)
  target_link_options(volmo PRIVATE -fstack-protector-strong
    -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
  return()
endif()

foreach(target IN LISTS volmo_hardened_code)
  target_compile_options(${target} PRIVATE -fPIE -fstack-clash-protection
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=3>")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    target_compile_options(${target} PRIVATE -fcf-protection)
  endif()
endforeach()
target_link_options(volmo PRIVATE -Wl,-z,relro -Wl,-z,now -Wl,-z,noexecstack)

