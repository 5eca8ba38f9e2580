# SPDX-License-Identifier: MIT
#
# Shared by the build tests: each configures the sources afresh, in a
# scratch folder, with what CMake hands over.

setup() {
    for name in CMAKE_COMMAND EXCHANGE_DEMO_SOURCE_DIR EXCHANGE_DEMO_CXX; do
        if [[ -z "${!name:-}" ]]; then
            echo "$name must be set" >&2
            return 1
        fi
    done
    cd "$BATS_TEST_TMPDIR" || return 1
}
