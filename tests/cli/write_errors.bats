#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
#
# Output that cannot be delivered is never reported as success.

load ../common

@test "unwritable standard output: status 1 and one diagnostic line" {
    # mode, then the exact diagnostic expected for it
    local -a cases=(
        "read-only|exchange-demo: write error: Bad file descriptor"
        "full|exchange-demo: write error: No space left on device"
    )
    for entry in "${cases[@]}"; do
        local mode="${entry%%|*}"
        line "${entry#*|}" >expected_err
        case "$mode" in
            read-only) run_demo 1<empty 2>err ;;
            full) run_demo >/dev/full 2>err ;;
        esac
        echo "stdout: $mode"
        assert_status 1 "$status"
        assert_same_bytes expected_err err
    done
}

@test "closed standard output: status 1 and one diagnostic line" {
    skip_where_streams_reopen
    line "exchange-demo: write error: Bad file descriptor" >expected_err
    run_demo >&- 2>err
    assert_status 1 "$status"
    assert_same_bytes expected_err err
}

@test "both lines are attempted even after the first one fails" {
    require_tracer strace
    run_status strace -qq -e trace=write -e signal=none -o trace "$EXCHANGE_DEMO" >/dev/full 2>err
    assert_status 1 "$status"
    stdout_writes trace >writes
    printf '%s\n' \
        'write(1, "3 4\n", 4) = -1 ENOSPC (No space left on device)' \
        'write(1, "4 3\n", 4) = -1 ENOSPC (No space left on device)' >expected_writes
    assert_same_bytes expected_writes writes
}

@test "a fault on one line alone: the other line goes out, and the fault is reported" {
    require_tracer strace
    # Which write to standard output fails, with what, then the line that
    # must still arrive and the cause the diagnostic must name.
    local -a cases=(
        "1|EIO|4 3|Input/output error"
        "2|EIO|3 4|Input/output error"
        "1|EDQUOT|4 3|Disk quota exceeded"
        "2|EDQUOT|3 4|Disk quota exceeded"
        "1|EINTR|4 3|Interrupted system call"
        "2|EINTR|3 4|Interrupted system call"
    )
    for entry in "${cases[@]}"; do
        local when errno delivered reason
        IFS='|' read -r when errno delivered reason <<<"$entry"
        echo "write $when fails with $errno"
        # -P counts only the writes that reach standard output's file.
        run_status strace -qq -o /dev/null -e signal=none -P "$PWD/out" \
            -e trace=write -e "inject=write:error=$errno:when=$when" \
            "$EXCHANGE_DEMO" >out 2>err
        assert_status 1 "$status"
        line "$delivered" >expected_out
        assert_same_bytes expected_out out
        line "exchange-demo: write error: $reason" >expected_err
        assert_same_bytes expected_err err
    done
}

@test "two lines failing for two causes: the first cause is the one reported" {
    require_tracer strace
    # The first write fails with EIO, the second on the full device itself.
    run_status strace -qq -o /dev/null -e signal=none -P /dev/full \
        -e trace=write -e inject=write:error=EIO:when=1 "$EXCHANGE_DEMO" >/dev/full 2>err
    assert_status 1 "$status"
    line "exchange-demo: write error: Input/output error" >expected_err
    assert_same_bytes expected_err err
}

@test "a failure is still a failure when stderr is closed too" {
    skip_where_streams_reopen
    if [[ "${emulator[0]:-}" == *wine* ]]; then
        skip "both standard streams closed cannot be expressed under ${emulator[0]}"
    fi
    run_demo >&- 2>&-
    assert_status 1 "$status"
}

# Opens a pipe whose reader has already gone, as descriptor 8. (Bats keeps
# descriptor 3 for itself.)
open_abandoned_pipe() {
    mkfifo pipe
    exec 7<>pipe  # a reader, so the writer's open does not block
    exec 8>pipe
    exec 7<&-     # and now no reader is left
}

@test "a reader that has gone away: killed by SIGPIPE as filters are" {
    if [[ "${EXCHANGE_DEMO_FORMAT:-}" == pe ]]; then
        skip "Windows has no SIGPIPE; see the next case"
    fi
    open_abandoned_pipe
    run_status env --default-signal=PIPE "${emulator[@]}" "$EXCHANGE_DEMO" >&8 2>err
    exec 8>&-
    if [[ "${EXCHANGE_DEMO_FORMAT:-}" == wasm ]]; then
        # WASI has no signals, and node ignores SIGPIPE: the write fails.
        assert_status 1 "$status"
        line 'exchange-demo: write error: Broken pipe' >expected_err
        assert_same_bytes expected_err err
    else
        assert_status $((128 + 13)) "$status"
        assert_same_bytes empty err
    fi
}

@test "a reader that has gone away, SIGPIPE ignored or absent: status 1 and a diagnostic" {
    open_abandoned_pipe
    run_status env --ignore-signal=PIPE "${emulator[@]}" "$EXCHANGE_DEMO" >&8 2>err
    exec 8>&-
    assert_status 1 "$status"
    cat err
    if [[ "${EXCHANGE_DEMO_FORMAT:-}" == pe ]]; then
        # The C runtime's errno for a broken pipe varies; one line it is.
        [[ $(wc -l <err) -eq 1 ]]
        grep -Eq $'^exchange-demo: write error(: .+)?\r$' err
    else
        line 'exchange-demo: write error: Broken pipe' >expected_err
        assert_same_bytes expected_err err
    fi
}
