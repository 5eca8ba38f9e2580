#!/usr/bin/env bats
# The built program carries the hardening it is linked with. EXCHANGE_DEMO_LINKAGE
# says whether this build is meant to be a static PIE.

load common

setup_file() {
    readelf --file-header --program-headers --dynamic --wide "$EXCHANGE_DEMO" \
        >"$BATS_FILE_TMPDIR/elf"
}

elf() {
    cat "$BATS_FILE_TMPDIR/elf"
}

@test "position independent" {
    elf | grep -Eq 'Type: +DYN '
    elf | grep -Eq 'FLAGS_1\).*\bPIE\b'
}

@test "full RELRO: a GNU_RELRO segment and immediate binding" {
    elf | grep -Eq '^ +GNU_RELRO '
    elf | grep -Eq '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b'
}

@test "the stack is not executable" {
    local stack
    stack=$(elf | grep -E '^ +GNU_STACK ')
    echo "$stack"
    # The flags column closes the line: RW, never RWE.
    [[ "$stack" =~ [[:space:]]RW[[:space:]]+0x[0-9a-f]+$ ]]
}

@test "linkage matches the build: static has no interpreter and no libraries" {
    echo "expected linkage: $EXCHANGE_DEMO_LINKAGE"
    case "$EXCHANGE_DEMO_LINKAGE" in
        static)
            ! elf | grep -q 'INTERP'
            ! elf | grep -q '(NEEDED)'
            ;;
        dynamic)
            elf | grep -q 'INTERP'
            ;;
        *)
            echo "EXCHANGE_DEMO_LINKAGE must be static or dynamic"
            return 1
            ;;
    esac
}
