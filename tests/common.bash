# SPDX-License-Identifier: MIT
#
# Shared by the cli tests: the program under test comes from the build,
# never from PATH, and every run's streams land in files so bytes can be
# compared exactly. A cross build's program runs under the emulator that
# CMake names in EXCHANGE_DEMO_EMULATOR (empty for a native build).

setup() {
    if [[ -z "${EXCHANGE_DEMO:-}" || ! -f "$EXCHANGE_DEMO" ]]; then
        echo "EXCHANGE_DEMO must name the built program" >&2
        return 1
    fi
    read -r -a emulator <<<"${EXCHANGE_DEMO_EMULATOR:-}"
    # What the emulator itself needs to start, kept when the program's own
    # environment is emptied.
    emulator_env=()
    if [[ "${emulator[0]:-}" == *wine* ]]; then
        emulator_env=("WINEDEBUG=${WINEDEBUG:-}" "WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-}" "HOME=$HOME")
        [[ -n "${WINEPREFIX:-}" ]] && emulator_env+=("WINEPREFIX=$WINEPREFIX")
    fi
    # The platform's end of line: Windows' text-mode output writes CR LF.
    eol=$'\n'
    [[ "${EXCHANGE_DEMO_LINE_END:-lf}" == crlf ]] && eol=$'\r\n'

    cd "$BATS_TEST_TMPDIR" || return 1
    printf '3 4%s4 3%s' "$eol" "$eol" >expected
    : >empty
}

# Runs the program under test, through the emulator if there is one.
exchange_demo() {
    "${emulator[@]}" "$EXCHANGE_DEMO" "$@"
}

# Runs a command, keeping its exit status in `status` whatever it is.
# Redirections on the call apply to the command.
run_status() {
    status=0
    "$@" || status=$?
}

# Runs the program under test with the given arguments; its status lands in
# `status`.
run_demo() {
    run_status exchange_demo "$@"
}

# The writes to standard output that strace logged in file $1, one a line.
# strace pads a call's result to a column; that is folded away.
stdout_writes() {
    grep '^write(1,' "$1" | sed -E 's/\) +=/) =/' || true
}

# Writes one line as the program would end it on this platform.
line() {
    printf '%s%s' "$1" "$eol"
}

# The byte-exact comparison, with both sides shown when they differ.
assert_same_bytes() {
    if ! cmp -s "$1" "$2"; then
        echo "expected ($1):"; od -c "$1"
        echo "actual ($2):"; od -c "$2"
        return 1
    fi
}

assert_status() {
    if [[ "$1" -ne "$2" ]]; then
        echo "expected exit status $1, got $2"
        return 1
    fi
}

# A run that did the program's whole job: status 0, the exact two lines in
# `out`, nothing in `err`.
assert_clean_run() {
    assert_status 0 "$1"
    assert_same_bytes expected out
    assert_same_bytes empty err
}

# For what an emulator stands between: tracers would watch the emulator,
# and signals and closed streams reach the program through it.
skip_under_emulator() {
    if [[ ${#emulator[@]} -gt 0 ]]; then
        skip "$1 under ${emulator[0]}"
    fi
}

# node opens a closed standard stream on /dev/null before a WASI program
# starts, so the program never sees it closed.
skip_where_streams_reopen() {
    if [[ "${EXCHANGE_DEMO_FORMAT:-}" == wasm ]]; then
        skip "a closed standard stream cannot be expressed under ${emulator[0]:-WASI}"
    fi
}

# Tracing tests need ptrace (the tracers themselves are required when the
# build is configured); LeakSanitizer, in instrumented builds, cannot
# run under a tracer.
require_tracer() {
    skip_under_emulator "tracing with $1"
    if [[ "$1" == strace ]] && ! strace -o /dev/null true 2>/dev/null; then
        skip "strace cannot trace here"
    fi
    export ASAN_OPTIONS=detect_leaks=0
}
