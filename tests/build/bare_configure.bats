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

# The sources as a clone holds them, copied into a folder of that name,
# configured with no options and built there.
build_in_folder() {
    mkdir -p "$1"
    tar -C "$EXCHANGE_DEMO_SOURCE_DIR" --exclude=./build --exclude=./.git -cf - . | tar -C "$1" -xf -
    CXX="$EXCHANGE_DEMO_CXX" "$CMAKE_COMMAND" -S "$1" -B "$1/build" -G "Unix Makefiles" \
        >"$1.configure.log" 2>&1 || { cat "$1.configure.log"; return 1; }
    "$CMAKE_COMMAND" --build "$1/build" >"$1.build.log" 2>&1 || { cat "$1.build.log"; return 1; }
}

@test "a folder named like a compiler's complaints makes the same program, byte for byte" {
    build_in_folder elsewhere
    build_in_folder unused-warning-ignored-unknown
    cmp elsewhere/build/exchange-demo unused-warning-ignored-unknown/build/exchange-demo
    # Every flag probed answers as it does elsewhere, each no with why.
    diff <(grep -o 'exchange-demo: .*: [a-z]*' elsewhere.configure.log | sed 's|=[^ ]*elsewhere/|=<dir>/|g') \
        <(grep -o 'exchange-demo: .*: [a-z]*' unused-warning-ignored-unknown.configure.log |
            sed 's|=[^ ]*unused-warning-ignored-unknown/|=<dir>/|g')
    ! grep 'exchange-demo: .*: no$' unused-warning-ignored-unknown.configure.log
}

# The flags configure gives the program's main.cpp, one a line.
main_flags() {
    python3 -c 'import json, shlex, sys
entry = next(e for e in json.load(open(sys.argv[1])) if e["file"].endswith("/src/main.cpp"))
print("\n".join(word for word in shlex.split(entry["command"]) if word.startswith("-W")))' "$1/compile_commands.json"
}

@test "a flag the compiler refuses costs only itself: the others probed with it stay on" {
    # The same compiler, refusing one warning of the middle of its list.
    printf '#!/bin/sh\nfor word; do [ "$word" = -Wshadow ] && { echo "error: unrecognized option -Wshadow" >&2; exit 1; }; done\nexec "%s" "$@"\n' \
        "$EXCHANGE_DEMO_CXX" >refusing
    chmod +x refusing
    for compiler in "$EXCHANGE_DEMO_CXX" "$PWD/refusing"; do
        "$CMAKE_COMMAND" -S "$EXCHANGE_DEMO_SOURCE_DIR" -B "build-${compiler##*/}" -G "Unix Makefiles" \
            -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
            >"${compiler##*/}.log" 2>&1 || { cat "${compiler##*/}.log"; return 1; }
    done
    main_flags "build-${EXCHANGE_DEMO_CXX##*/}" >plain
    main_flags build-refusing >refused
    grep -qx -- -Wshadow plain
    grep -qx -- -Wextra plain
    diff <(grep -vx -- -Wshadow plain) refused
    grep -q 'exchange-demo: -Wshadow: no (does not build' refusing.log
}

# Configures developer mode with the given options and the search paths cut
# off, so that no tool is found but those handed over by full path. It must
# fail, and stop once: one error, one command to install.
configure_finding_nothing() {
    status=0
    "$CMAKE_COMMAND" -S "$EXCHANGE_DEMO_SOURCE_DIR" -B build -DEXCHANGE_DEMO_DEVELOPER=ON \
        -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
        "$@" >configure.log 2>&1 || status=$?
    cat configure.log
    [[ $status -ne 0 ]]
    [[ $(grep -c 'CMake Error' configure.log) -eq 1 ]]
    [[ $(grep -Ec '^ +scripts/install-packages ' configure.log) -eq 1 ]]
}

# The packages the one install command names, one a line.
install_command_packages() {
    grep -E '^ +scripts/install-packages ' configure.log | tr -s ' ' '\n' |
        awk 'NF && $0 != "scripts/install-packages" && !skip { print } { skip = ($0 == "--for") }' |
        grep -vx -- '--for'
}

@test "developer mode names every missing tool at once, and the scripts install each" {
    local make_program case options checks tools tool package llvm
    make_program=$(command -v make)
    # The release's LLVM, which versioned names carry (scripts/packages' @LLVM@).
    llvm=$("$EXCHANGE_DEMO_SOURCE_DIR/scripts/llvm-version")
    # configure options | scripts/packages checks | tools that must be named
    local cases=(
        "|developer|bats python3 strace gdb lintian clang-format clang-tidy cppcheck"
        "-DCMAKE_BUILD_TYPE=Debug -DEXCHANGE_DEMO_WALKTHROUGH=ON -DEXCHANGE_DEMO_LINT=OFF|developer walkthrough|bats gdb chromium-headless-shell node npm pdftotext clang++-$llvm"
    )
    for case in "${cases[@]}"; do
        IFS='|' read -r options checks tools <<<"$case"
        echo "case: developer mode $options"
        rm -rf build
        # shellcheck disable=SC2086
        configure_finding_nothing -G "Unix Makefiles" -DCMAKE_MAKE_PROGRAM="$make_program" \
            -DCMAKE_CXX_COMPILER="$EXCHANGE_DEMO_CXX" $options
        for tool in $tools; do
            grep -Fq "  $tool (Debian package" configure.log
        done
        install_command_packages >packages
        [[ -s packages ]]
        [[ -z $(sort packages | uniq -d) ]]
        # What configure asks for, the scripts install.
        for check in $checks; do
            awk -v check="$check" '$1 == check { for (i = 2; i <= NF; i++) print $i }' \
                "$EXCHANGE_DEMO_SOURCE_DIR/scripts/packages"
        done | sed "s/^.*=//; s/@LLVM@/$llvm/g" >listed
        while read -r package; do
            grep -qxF -- "$package" listed || { echo "scripts/packages: $checks lack $package"; return 1; }
        done <packages
    done
}

@test "a missing generator and compiler are named together, before CMake stops at them" {
    configure_finding_nothing -G Ninja -DCMAKE_CXX_COMPILER=clang++
    grep -Fq '  ninja (Debian package ninja-build)' configure.log
    grep -Fq '  clang++ (Debian package clang)' configure.log
    ! grep -q 'unable to find a build program\|not found in the PATH' configure.log
    # Nothing else could be looked for yet: the command brings it all.
    grep -Eq '^ +scripts/install-packages --for developer ninja-build clang$' configure.log
}
