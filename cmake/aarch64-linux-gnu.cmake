# Cross build for 64-bit Arm Linux (Debian: g++-aarch64-linux-gnu; qemu-user to run it).
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(_arm64_prefix aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${_arm64_prefix}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${_arm64_prefix}-gcc)

set(CMAKE_FIND_ROOT_PATH /usr/${_arm64_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The build runs one program of its own (the one that writes the version block): under
# qemu-user, with the cross toolchain's libraries.
find_program(VOLMO_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(VOLMO_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VOLMO_QEMU_AARCH64} -L /usr/${_arm64_prefix})
endif()
