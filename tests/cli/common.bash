# Shared by the cli tests: the program under test comes from the build,
# never from PATH, and every run's streams land in files so bytes can be
# compared exactly.

setup() {
    if [[ -z "${EXCHANGE_DEMO:-}" || ! -x "$EXCHANGE_DEMO" ]]; then
        echo "EXCHANGE_DEMO must name the built program" >&2
        return 1
    fi
    cd "$BATS_TEST_TMPDIR" || return 1
    printf '3 4\n4 3\n' >expected
    : >empty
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

# A run that did the program's whole job: status 0, the exact 8 bytes in
# `out`, nothing in `err`.
assert_clean_run() {
    assert_status 0 "$1"
    assert_same_bytes expected out
    assert_same_bytes empty err
}

# Tracing tests need ptrace; LeakSanitizer, in instrumented builds, cannot
# run under a tracer.
require_tracer() {
    if ! "$1" --version >/dev/null 2>&1; then
        skip "$1 is not available"
    fi
    if [[ "$1" == strace ]] && ! strace -o /dev/null true 2>/dev/null; then
        skip "strace cannot trace here"
    fi
    export ASAN_OPTIONS=detect_leaks=0
}
