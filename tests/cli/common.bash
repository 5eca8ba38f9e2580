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
