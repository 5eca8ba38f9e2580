# SPDX-License-Identifier: MIT
#
# GoogleTest for the unit tests: the installed one where a test program links
# against it with this build's compiler and flags, otherwise built here from
# source (for cross targets, and for a C++ library other than the one the
# installed copy was built for). Nothing is downloaded.
# Reads: EXCHANGE_DEMO_GOOGLETEST_SOURCE_DIR, exchange_demo_missing
# (tools.cmake). Defines:
#   exchange_demo_gtest_main  the library the tests link

include(CheckCXXSourceCompiles)

set(EXCHANGE_DEMO_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources, built here when no installed GoogleTest fits the target")

find_package(GTest QUIET)
if(GTest_FOUND)
    set(CMAKE_REQUIRED_LIBRARIES GTest::gtest_main)
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_compiles([[
#include <gtest/gtest.h>
TEST(Probe, Links) { EXPECT_EQ(1, 1); }
]] EXCHANGE_DEMO_INSTALLED_GTEST_FITS)
    unset(CMAKE_REQUIRED_LIBRARIES)
    unset(CMAKE_REQUIRED_QUIET)
    if(EXCHANGE_DEMO_INSTALLED_GTEST_FITS)
        set(exchange_demo_gtest_main GTest::gtest_main)
        return()
    endif()
endif()

if(NOT EXISTS ${EXCHANGE_DEMO_GOOGLETEST_SOURCE_DIR}/googletest/CMakeLists.txt)
    exchange_demo_missing("GoogleTest sources in ${EXCHANGE_DEMO_GOOGLETEST_SOURCE_DIR}, since no installed GoogleTest fits"
        googletest)
    return()
endif()
message(STATUS "exchange-demo: building GoogleTest from ${EXCHANGE_DEMO_GOOGLETEST_SOURCE_DIR}")

# What the target offers GoogleTest: threads, exceptions, and the dup and
# mkstemp it captures output with. WASI, for one, has none of them.
set(CMAKE_REQUIRED_QUIET ON)
find_package(Threads QUIET)
set(CMAKE_REQUIRED_FLAGS -fexceptions)
check_cxx_source_compiles([[
int main() { try { throw 1; } catch (int) { return 0; } }
]] EXCHANGE_DEMO_HAVE_EXCEPTIONS)
unset(CMAKE_REQUIRED_FLAGS)
check_cxx_source_compiles([[
#include <stdlib.h>
#include <unistd.h>
int main() { char name[] = "probeXXXXXX"; return dup(mkstemp(name)); }
]] EXCHANGE_DEMO_HAVE_STREAM_REDIRECTION)
unset(CMAKE_REQUIRED_QUIET)

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
if(NOT CMAKE_USE_PTHREADS_INIT AND NOT CMAKE_USE_WIN32_THREADS_INIT)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory(${EXCHANGE_DEMO_GOOGLETEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest
    EXCLUDE_FROM_ALL SYSTEM)
# Not our code: its warnings are its own business.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
if(NOT EXCHANGE_DEMO_HAVE_EXCEPTIONS)
    # It asks for exceptions itself; the last flag wins.
    target_compile_options(gtest PRIVATE -fno-exceptions)
    target_compile_options(gtest_main PRIVATE -fno-exceptions)
    target_compile_definitions(gtest PUBLIC GTEST_HAS_EXCEPTIONS=0)
endif()
if(NOT EXCHANGE_DEMO_HAVE_STREAM_REDIRECTION)
    target_compile_definitions(gtest PUBLIC GTEST_HAS_STREAM_REDIRECTION=0)
endif()
# Newer GoogleTest (Debian 13's 1.16) includes <csignal>, which wasi-libc
# offers only as an emulation asked for by name.
if(CMAKE_SYSTEM_NAME STREQUAL "WASI")
    target_compile_definitions(gtest PUBLIC _WASI_EMULATED_SIGNAL)
    target_link_libraries(gtest PUBLIC wasi-emulated-signal)
    # Newer wasi-libc (Debian 13's) asks for main (as __main_argc_argv) by a
    # weak reference, which takes nothing out of an archive: without a strong
    # one, libgtest_main.a's main is left out and the test traps at start-up.
    target_link_options(gtest_main INTERFACE LINKER:--undefined=__main_argc_argv)
endif()
# By its own name: a GoogleTest found above, which did not fit, may have
# taken the GTest:: names in this folder.
set(exchange_demo_gtest_main gtest_main)
