#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
#
# What a new user types first: a configure with no options at all, then a
# build. It must give the program that ships, and ask for no developer tool.

load common

@test "a plain configure and build give the hardened static-PIE Release program" {
    # The compiler comes in the way a user's would: from the environment.
    CXX="$EXCHANGE_DEMO_CXX" "$CMAKE_COMMAND" -S "$EXCHANGE_DEMO_SOURCE_DIR" -B build \
        -G "Unix Makefiles" >configure.log 2>&1 || { cat configure.log; return 1; }
    "$CMAKE_COMMAND" --build build >build.log 2>&1 || { cat build.log; return 1; }

    grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' build/CMakeCache.txt
    grep -q '^EXCHANGE_DEMO_DEVELOPER:BOOL=OFF$' build/CMakeCache.txt
    # No test, and so no test tool, comes on.
    [[ ! -e build/CTestTestfile.cmake ]]
    ! grep -q 'GoogleTest\|bats' configure.log

    printf '3 4\n4 3\n' >expected
    status=0
    build/exchange-demo >out 2>err || status=$?
    [[ $status -eq 0 ]]
    cmp expected out
    [[ ! -s err ]]

    readelf --file-header --program-headers --dynamic build/exchange-demo >headers
    grep -Eq 'Type: +DYN ' headers
    ! grep -q 'INTERP' headers
    grep -Eq '^ +GNU_RELRO ' headers
}

@test "developer mode stops at a missing tool and names its Debian package" {
    # With the search paths cut off, no tool can be found; the first one
    # developer mode asks for is bats.
    local make_program
    make_program=$(command -v make)
    status=0
    CXX="$EXCHANGE_DEMO_CXX" "$CMAKE_COMMAND" -S "$EXCHANGE_DEMO_SOURCE_DIR" -B build \
        -G "Unix Makefiles" -DCMAKE_MAKE_PROGRAM="$make_program" -DEXCHANGE_DEMO_DEVELOPER=ON \
        -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
        >configure.log 2>&1 || status=$?
    cat configure.log
    [[ $status -ne 0 ]]
    grep -q 'developer mode needs bats; install the Debian package bats' configure.log
}
