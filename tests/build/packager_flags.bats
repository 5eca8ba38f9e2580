#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
#
# What a packager puts in CMAKE_CXX_FLAGS reaches our objects as given:
# fortification in particular is never lowered by ours. Each case configures
# the sources afresh and reads the compile line of the program's main file.

load common

# Configures a Release build with the given CMAKE_CXX_FLAGS and prints the
# compile line of src/main.cpp.
main_compile_line() {
    "$CMAKE_COMMAND" -S "$EXCHANGE_DEMO_SOURCE_DIR" -B build -G "${EXCHANGE_DEMO_GENERATOR:-Ninja}" \
        -DCMAKE_CXX_COMPILER="$EXCHANGE_DEMO_CXX" -DCMAKE_CXX_FLAGS="$1" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
        >configure.log 2>&1 || { cat configure.log; return 1; }
    python3 - build/compile_commands.json <<'PY'
import json, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].endswith("/src/main.cpp"):
        print(entry["command"])
PY
}

@test "with no level of the packager's, the program is fortified at level 3" {
    main_compile_line "${EXCHANGE_DEMO_CXX_FLAGS:-}" >line
    cat line
    grep -q -- ' -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3 ' line
}

@test "a packager's own fortification level is kept as given" {
    for level in 3 2; do
        echo "packager: -D_FORTIFY_SOURCE=$level"
        main_compile_line "${EXCHANGE_DEMO_CXX_FLAGS:-} -D_FORTIFY_SOURCE=$level" >line
        cat line
        # Theirs is there, and nothing of ours undoes or follows it.
        grep -q -- " -D_FORTIFY_SOURCE=$level " line
        [[ $(grep -o -- '-[DU]_FORTIFY_SOURCE[=0-9]*' line | tr '\n' ' ') == "-D_FORTIFY_SOURCE=$level " ]]
    done
}
