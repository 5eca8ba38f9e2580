#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
#
# What the program writes, and that nothing else leaves it.

load ../common

@test "writes the two lines, exactly 8 bytes, and nothing on stderr" {
    run_demo >out 2>err
    assert_clean_run "$status"
}

@test "any command line is ignored" {
    local -a cases=(
        ""
        "one two three"
        "--help"
        "-h --version -- -"
        $'\xff\xfe not utf-8 \x80'
        "*"
    )
    for args in "${cases[@]}"; do
        local -a argv=()
        # An empty entry stands for no arguments at all.
        [[ -n "$args" ]] && read -r -a argv <<<"$args"
        run_demo "${argv[@]}" >out 2>err
        echo "arguments: $args"
        assert_clean_run "$status"
    done
}

@test "an empty or odd environment changes nothing" {
    # `env -i` empties the program's environment; an emulator keeps only
    # what it needs to start.
    local -a cases=(
        "-i"
        "-i LANG=tr_TR.UTF-8 LC_ALL=de_DE.UTF-8"
        "POSIXLY_CORRECT=1 COLUMNS=1"
    )
    for entry in "${cases[@]}"; do
        local -a settings=()
        read -r -a settings <<<"$entry"
        if [[ "${settings[0]}" == -i ]]; then
            settings=(-i "${emulator_env[@]}" "${settings[@]:1}")
        fi
        run_status env "${settings[@]}" "${emulator[@]}" "$EXCHANGE_DEMO" >out 2>err
        echo "env $entry"
        assert_clean_run "$status"
    done
}

@test "each line is flushed in a write of its own" {
    require_tracer strace
    run_status strace -qq -e trace=write -e signal=none -o trace "$EXCHANGE_DEMO" >out 2>err
    assert_status 0 "$status"
    assert_same_bytes expected out
    stdout_writes trace >writes
    printf '%s\n' 'write(1, "3 4\n", 4) = 4' 'write(1, "4 3\n", 4) = 4' >expected_writes
    assert_same_bytes expected_writes writes
}

@test "the first line is out before the exchange runs, the second after" {
    # Stop the program in the exchange routine and look at what its output
    # file already holds. A regular file takes each write at once, so what
    # is there at the breakpoint is exactly what had been flushed.
    require_tracer gdb
    run_status gdb -nx -batch -q \
        -ex 'break exchange_values' \
        -ex 'run >out 2>err' \
        -ex 'shell cp out at_break' \
        -ex 'continue' \
        "$EXCHANGE_DEMO" >gdb.log 2>&1
    cat gdb.log
    assert_status 0 "$status"
    grep -q 'Breakpoint 1, ' gdb.log
    grep -q 'exited normally' gdb.log
    printf '3 4\n' >first_line
    assert_same_bytes first_line at_break
    assert_same_bytes expected out
    assert_same_bytes empty err
}
