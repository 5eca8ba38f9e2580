#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
#
# The program never reads standard input.

load ../common

@test "standard input closed, empty or at its end changes nothing" {
    local -a cases=("closed" "empty file" "/dev/null")
    for mode in "${cases[@]}"; do
        case "$mode" in
            closed) run_demo <&- >out 2>err ;;
            "empty file") run_demo <empty >out 2>err ;;
            *) run_demo </dev/null >out 2>err ;;
        esac
        echo "stdin: $mode"
        assert_clean_run "$status"
    done
}

@test "data waiting on standard input is left unread" {
    # Both commands share one open file: whatever the program consumed
    # would be missing from what cat finds after it.
    printf 'first line\nsecond line\n' >input
    {
        run_demo >out 2>err
        cat >rest
    } <input
    assert_clean_run "$status"
    assert_same_bytes input rest
}
