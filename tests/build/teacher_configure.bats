#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
#
# What a teacher types: the teacher preset, with a folder of their own from
# outside the tree. It must build the page and its course-site package with
# the page's own tools alone, ask for none of the tests' and run no test.

load common

# The walkthrough's tools a teacher's machine has after the guide's one
# install line, and the tools only developers' checks use.
page_tools() {
    local llvm=$1
    echo ninja g++ python3 gdb esbuild "clang++-$llvm" "wasm-ld-$llvm" "llvm-ar-$llvm" "llvm-objdump-$llvm"
    # binutils, which g++ brings
    echo ar ranlib ld nm objcopy objdump readelf strip addr2line
}
test_tools="chromium-headless-shell chromium node npm npx pdftotext bats clang-format clang-tidy cppcheck lintian strace"

# The teacher preset's own settings, configured afresh in ./build, with
# CMake's searches cut off: only what "$@" hands over can be found.
configure_teacher() {
    "$CMAKE_COMMAND" -S "$EXCHANGE_DEMO_SOURCE_DIR" --preset teacher -B build \
        -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
        "$@" >configure.log 2>&1
}

# The packages scripts/packages lists for a check, @LLVM@ put in.
listed_for() {
    awk -v check="$1" '$1 == check { for (i = 2; i <= NF; i++) print $i }' \
        "$EXCHANGE_DEMO_SOURCE_DIR/scripts/packages" | sed "s/^.*=//; s/@LLVM@/$2/g"
}

@test "the teacher preset builds the page and its package from a folder elsewhere with the page's tools alone" {
    local llvm tool found
    llvm=$("$EXCHANGE_DEMO_SOURCE_DIR/scripts/llvm-version")
    # The page's tools are all configure can find; the tests' tools, on the
    # PATH the build runs with, say so if anything starts one.
    mkdir tools stubs
    for tool in $(page_tools "$llvm"); do
        found=$(command -v "$tool") || { echo "this machine lacks $tool"; return 1; }
        ln -s "$found" "tools/$tool"
    done
    for tool in $test_tools; do
        printf '#!/bin/sh\necho %s >>"%s/started"\nexit 127\n' "$tool" "$PWD" >"stubs/$tool"
        chmod +x "stubs/$tool"
    done
    mkdir lesson
    cp -R "$EXCHANGE_DEMO_SOURCE_DIR/tests/walkthrough/versions/no-temporary" lesson/

    PATH="$PWD/stubs:$PATH" configure_teacher -DCMAKE_PROGRAM_PATH="$PWD/tools" \
        -DEXCHANGE_DEMO_WALKTHROUGH_VERSIONS="$PWD/lesson/no-temporary" || { cat configure.log; return 1; }
    grep -q '^EXCHANGE_DEMO_DEVELOPER:BOOL=OFF$' build/CMakeCache.txt
    # No test is set up, so none can be waited for.
    [[ ! -e build/CTestTestfile.cmake ]]
    PATH="$PWD/stubs:$PATH" "$CMAKE_COMMAND" --build build >build.log 2>&1 || { cat build.log; return 1; }

    [[ -s build/exchange-demo-walkthrough.html ]]
    [[ -s build/exchange-demo-walkthrough-scorm12.zip ]]
    [[ -s build/exchange-demo-no-temporary-trace.json ]]
    [[ ! -e started ]] || { echo "the teacher's build started: $(sort -u started | xargs)"; return 1; }
    [[ -z $(find build -name node_modules) ]]
    # The workflow a teacher may run builds, and tests nothing.
    python3 -c 'import json, sys
steps = [w["steps"] for w in json.load(open(sys.argv[1]))["workflowPresets"] if w["name"] == "teacher"][0]
sys.exit([s["type"] for s in steps] != ["configure", "build"])' "$EXCHANGE_DEMO_SOURCE_DIR/CMakePresets.json"
}

@test "a teacher's machine lacking the page's tools is told them all, and the teacher's install line brings each" {
    local llvm case options named tool package
    llvm=$("$EXCHANGE_DEMO_SOURCE_DIR/scripts/llvm-version")
    listed_for teacher "$llvm" >listed
    # what configure is handed | tools it must name | how the command begins
    local cases=(
        "|ninja g++|scripts/install-packages --for teacher "
        "-DCMAKE_MAKE_PROGRAM=$(command -v ninja) -DCMAKE_CXX_COMPILER=$EXCHANGE_DEMO_CXX|python3 gdb esbuild clang++-$llvm wasm-ld-$llvm llvm-ar-$llvm llvm-objdump-$llvm|scripts/install-packages "
    )
    for case in "${cases[@]}"; do
        IFS='|' read -r options named command <<<"$case"
        echo "case: handed $options"
        rm -rf build
        status=0
        # shellcheck disable=SC2086
        configure_teacher $options || status=$?
        cat configure.log
        [[ $status -ne 0 ]]
        [[ $(grep -c 'CMake Error' configure.log) -eq 1 ]]
        [[ $(grep -Ec '^ +scripts/install-packages ' configure.log) -eq 1 ]]
        grep -Eq "^ +$command" configure.log
        for tool in $named; do
            grep -Fq "  $tool (Debian package" configure.log
        done
        for tool in $test_tools; do
            ! grep -Fq "  $tool (Debian package" configure.log
        done
        # Each package the command names, the guide's line installs.
        grep -E '^ +scripts/install-packages ' configure.log | tr -s ' ' '\n' |
            grep -v -e '^$' -e '^scripts/install-packages$' -e '^--for$' -e '^teacher$' >packages
        [[ -s packages ]]
        while read -r package; do
            grep -qxF -- "$package" listed || { echo "scripts/packages: teacher lacks $package"; return 1; }
        done <packages
    done
}
