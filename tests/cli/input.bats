#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
#
# The program never reads standard input.

load common

@test "standard input closed, empty or at its end changes nothing" {
    local -a cases=("closed" "empty file" "/dev/null")
    for mode in "${cases[@]}"; do
        status=0
        case "$mode" in
            closed) exchange_demo <&- >out 2>err || status=$? ;;
            "empty file") exchange_demo <empty >out 2>err || status=$? ;;
            *) exchange_demo </dev/null >out 2>err || status=$? ;;
        esac
        echo "stdin: $mode"
        assert_clean_run "$status"
    done
}

@test "data waiting on standard input is left unread" {
    # Both commands share one open file: whatever the program consumed
    # would be missing from what cat finds after it.
    printf 'first line\nsecond line\n' >input
    status=0
    {
        exchange_demo >out 2>err || status=$?
        cat >rest
    } <input
    assert_clean_run "$status"
    assert_same_bytes input rest
}
