#!/usr/bin/env bats
# Output that cannot be delivered is never reported as success.

load common

@test "unwritable standard output: status 1 and one diagnostic line" {
    # mode, then the exact diagnostic expected for it
    local -a cases=(
        "closed|exchange-demo: write error: Bad file descriptor"
        "read-only|exchange-demo: write error: Bad file descriptor"
        "full|exchange-demo: write error: No space left on device"
    )
    for entry in "${cases[@]}"; do
        local mode="${entry%%|*}"
        printf '%s\n' "${entry#*|}" >expected_err
        status=0
        case "$mode" in
            closed) "$EXCHANGE_DEMO" >&- 2>err || status=$? ;;
            read-only) "$EXCHANGE_DEMO" 1<empty 2>err || status=$? ;;
            full) "$EXCHANGE_DEMO" >/dev/full 2>err || status=$? ;;
        esac
        echo "stdout: $mode"
        assert_status 1 "$status"
        assert_same_bytes expected_err err
    done
}

@test "both lines are attempted even after the first one fails" {
    require_tracer strace
    status=0
    strace -qq -e trace=write -e signal=none -o trace "$EXCHANGE_DEMO" >/dev/full 2>err || status=$?
    assert_status 1 "$status"
    # strace pads the result to a column; fold that away.
    grep '^write(1,' trace | sed -E 's/\) +=/) =/' >writes || true
    printf '%s\n' \
        'write(1, "3 4\n", 4) = -1 ENOSPC (No space left on device)' \
        'write(1, "4 3\n", 4) = -1 ENOSPC (No space left on device)' >expected_writes
    assert_same_bytes expected_writes writes
}

@test "a failure is still a failure when stderr is closed too" {
    status=0
    "$EXCHANGE_DEMO" >&- 2>&- || status=$?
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
    open_abandoned_pipe
    status=0
    env --default-signal=PIPE "$EXCHANGE_DEMO" >&8 2>err || status=$?
    exec 8>&-
    assert_status $((128 + 13)) "$status"
    assert_same_bytes empty err
}

@test "a reader that has gone away, SIGPIPE ignored: status 1 and a diagnostic" {
    open_abandoned_pipe
    status=0
    env --ignore-signal=PIPE "$EXCHANGE_DEMO" >&8 2>err || status=$?
    exec 8>&-
    assert_status 1 "$status"
    printf 'exchange-demo: write error: Broken pipe\n' >expected_err
    assert_same_bytes expected_err err
}
