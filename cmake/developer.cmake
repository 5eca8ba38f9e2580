# SPDX-License-Identifier: MIT
#
# Developer mode: sanitizers on request, the compile database, and the
# tests. Every tool the tests use is required here, and configure stops once
# if any is missing, naming them all with the Debian packages that bring
# them, instead of a test skipping later. Reads: exchange_demo_require and
# the rest of tools.cmake, exchange_demo_format, exchange_demo_linux,
# EXCHANGE_DEMO_TOOLCHAIN_PACKAGES (from a cross toolchain file),
# EXCHANGE_DEMO_SANITIZE, EXCHANGE_DEMO_LINT, EXCHANGE_DEMO_WALKTHROUGH.
# Defines exchange_demo_gtest_main, through googletest.cmake.

if(EXCHANGE_DEMO_SANITIZE)
    set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all)
    target_compile_options(exchange_demo_options INTERFACE ${sanitize_flags} -fno-omit-frame-pointer)
    target_link_options(exchange_demo_options INTERFACE ${sanitize_flags})
endif()

# clang-tidy reads the compile lines from here.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set_target_properties(exchange-demo exchange_values PROPERTIES EXPORT_COMPILE_COMMANDS ON)

exchange_demo_require(BATS_PROGRAM bats bats)
exchange_demo_require(PYTHON3_PROGRAM python3 python3)
if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
    string(JOIN " " packages ${EXCHANGE_DEMO_TOOLCHAIN_PACKAGES})
    exchange_demo_require(EMULATOR_PROGRAM ${emulator} "${packages}")
else()
    # The tracing tests watch the program itself, which an emulator hides.
    exchange_demo_require(STRACE_PROGRAM strace strace)
    exchange_demo_require(GDB_PROGRAM gdb gdb)
endif()
if(exchange_demo_format STREQUAL "elf")
    exchange_demo_require(READELF_PROGRAM readelf binutils)
elseif(exchange_demo_format STREQUAL "pe")
    exchange_demo_require(CMAKE_OBJDUMP objdump binutils-mingw-w64-x86-64)
    exchange_demo_require(GROFF_PROGRAM groff groff-base)
endif()
if(NOT exchange_demo_format STREQUAL "pe")
    exchange_demo_require(GZIP_PROGRAM gzip gzip)
endif()
if(exchange_demo_linux)
    exchange_demo_require(DPKG_DEB_PROGRAM dpkg-deb dpkg)
    exchange_demo_require(DPKG_ARCHITECTURE_PROGRAM dpkg-architecture dpkg-dev)
    exchange_demo_require(DPKG_SHLIBDEPS_PROGRAM dpkg-shlibdeps dpkg-dev)
    exchange_demo_require(LINTIAN_PROGRAM lintian lintian)
    exchange_demo_require(MAN_PROGRAM man man-db)
endif()
# The lint tools read the compile lines as a native compiler's.
if(CMAKE_CROSSCOMPILING)
    set(EXCHANGE_DEMO_LINT OFF)
endif()
if(EXCHANGE_DEMO_LINT)
    exchange_demo_require(CLANG_FORMAT_PROGRAM clang-format clang-format)
    exchange_demo_require(CLANG_TIDY_PROGRAM clang-tidy clang-tidy)
    exchange_demo_require(CPPCHECK_PROGRAM cppcheck cppcheck)
endif()

if(EXCHANGE_DEMO_WALKTHROUGH)
    include(walkthrough)
endif()
include(googletest)
exchange_demo_stop_if_missing()

include(CTest)
add_subdirectory(tests)
