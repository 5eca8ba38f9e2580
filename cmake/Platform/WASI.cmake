# SPDX-License-Identifier: MIT
#
# WebAssembly System Interface: a command module per program, linked
# statically against wasi-libc. CMake 3.25 has no platform of its own for it;
# newer ones have a WASI.cmake that sets none of this and that CMake reads
# in place of ours, so the toolchain file has ours read again after it.

set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
set(CMAKE_FIND_LIBRARY_PREFIXES lib)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(UNIX 1)
