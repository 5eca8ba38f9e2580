# SPDX-License-Identifier: MIT
#
# Shared by the Linux cross toolchains: Debian's cross g++ for
# ${exchange_demo_triplet}, with the target's libraries under /usr/<triplet>
# and its programs run by qemu-user from there.

# What Debian calls the compiler and the emulator.
set(EXCHANGE_DEMO_TOOLCHAIN_PACKAGES g++-${exchange_demo_triplet} qemu-user)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${exchange_demo_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${exchange_demo_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${exchange_demo_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${exchange_demo_qemu} -L /usr/${exchange_demo_triplet})
