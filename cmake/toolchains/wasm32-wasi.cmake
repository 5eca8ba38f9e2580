# SPDX-License-Identifier: MIT
#
# WebAssembly for WASI, built with the clang of this Debian release
# (cmake/llvm.cmake), wasi-libc and libc++ for wasm32, and run under node's
# WASI by wasi-run.mjs beside this file. The sysroot is clang's default:
# naming /usr breaks the build.

include(${CMAKE_CURRENT_LIST_DIR}/../llvm.cmake)
set(EXCHANGE_DEMO_TOOLCHAIN_PACKAGES
    clang${exchange_demo_llvm} lld${exchange_demo_llvm} llvm${exchange_demo_llvm} wasi-libc libc++${exchange_demo_llvm}-dev-wasm32
    libc++abi${exchange_demo_llvm}-dev-wasm32 libclang-rt${exchange_demo_llvm}-dev-wasm32 nodejs)

list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/..)
# CMake's own Platform/WASI.cmake, where it has one, wins over ours: read
# ours after it, or a program is not named .wasm (CMake 3.31 on Debian 13).
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/../Platform/WASI.cmake)
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_VERSION 1)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(CMAKE_C_COMPILER clang${exchange_demo_llvm})
set(CMAKE_CXX_COMPILER clang++${exchange_demo_llvm})
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_AR llvm-ar${exchange_demo_llvm} CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib${exchange_demo_llvm} CACHE FILEPATH "")
set(CMAKE_STRIP llvm-strip${exchange_demo_llvm} CACHE FILEPATH "")

# Debian's wasm32 libc++ is built without exceptions.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
# Its libc++.a carries debug information, most of an unstripped module; an
# optimised module ships without that and without its name section. The
# link itself is at -O0: clang links with Binaryen's wasm-opt wherever one
# is installed and the link has an optimisation level, and the module
# would then differ from machine to machine (its routine inlined away,
# past what the trace can match). The objects are optimised already.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-Wl,--strip-all -O0")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-Wl,--strip-all -O0")

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR node ${CMAKE_CURRENT_LIST_DIR}/wasi-run.mjs)
