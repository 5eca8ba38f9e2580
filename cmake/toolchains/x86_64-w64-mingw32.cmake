# SPDX-License-Identifier: MIT
#
# Windows on x86-64, built with Debian's MinGW-w64 g++ (the posix thread
# model, which GoogleTest needs for std::mutex) and run under wine.

# The compiler, the emulator, and groff for the manual as plain text.
set(EXCHANGE_DEMO_TOOLCHAIN_PACKAGES g++-mingw-w64-x86-64-posix wine wine64 groff-base)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
