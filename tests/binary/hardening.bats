#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
#
# The built program carries the hardening it is linked with. ELF programs are
# read with readelf; EXCHANGE_DEMO_LINKAGE says whether this build is meant
# to be a static PIE. Windows programs are read with the toolchain's objdump.
# A WebAssembly module has no such protections to read; it is checked for
# what it ships.

load ../common

setup_file() {
    case "${EXCHANGE_DEMO_FORMAT:-}" in
        elf)
            readelf --file-header --program-headers --dynamic --sections --wide \
                "$EXCHANGE_DEMO" >"$BATS_FILE_TMPDIR/headers"
            ;;
        pe)
            "$OBJDUMP" -p "$EXCHANGE_DEMO" >"$BATS_FILE_TMPDIR/headers"
            ;;
    esac
}

headers() {
    cat "$BATS_FILE_TMPDIR/headers"
}

require_format() {
    if [[ "${EXCHANGE_DEMO_FORMAT:-}" != "$1" ]]; then
        skip "the program is not ${1^^}"
    fi
}

@test "ELF: position independent" {
    require_format elf
    headers | grep -Eq 'Type: +DYN '
    headers | grep -Eq 'FLAGS_1\).*\bPIE\b'
}

@test "ELF: full RELRO, a GNU_RELRO segment and immediate binding" {
    require_format elf
    headers | grep -Eq '^ +GNU_RELRO '
    headers | grep -Eq '\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b'
}

@test "ELF: the stack is not executable" {
    require_format elf
    local stack
    stack=$(headers | grep -E '^ +GNU_STACK ')
    echo "$stack"
    # The flags column closes the line: RW, never RWE.
    [[ "$stack" =~ [[:space:]]RW[[:space:]]+0x[0-9a-f]+$ ]]
}

@test "ELF: no compiler identification left in .comment" {
    require_format elf
    ! headers | grep -q ' \.comment '
}

@test "ELF: linkage matches the build, static has no interpreter and no libraries" {
    require_format elf
    echo "expected linkage: $EXCHANGE_DEMO_LINKAGE"
    case "$EXCHANGE_DEMO_LINKAGE" in
        static)
            ! headers | grep -q 'INTERP' || return 1
            ! headers | grep -q '(NEEDED)' || return 1
            ;;
        dynamic)
            headers | grep -q 'INTERP'
            ;;
        *)
            echo "EXCHANGE_DEMO_LINKAGE must be static or dynamic"
            return 1
            ;;
    esac
}

@test "Windows: only system DLLs are imported" {
    require_format pe
    headers | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '[:upper:]' '[:lower:]' >imports
    cat imports
    [[ -s imports ]]
    # The C runtime and the Win32 API, nothing that must ship beside the program.
    ! grep -Ev '^(kernel32|advapi32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|user32|ntdll)\.dll$' imports
}

@test "Windows: address randomisation, high entropy on x86-64, and no-execute data" {
    require_format pe
    headers | grep -Eq '^[[:space:]]+DYNAMIC_BASE$'
    headers | grep -Eq '^[[:space:]]+NX_COMPAT$'
    if headers | grep -Eq '^Magic[[:space:]]+020b'; then
        headers | grep -Eq '^[[:space:]]+HIGH_ENTROPY_VA$'
    fi
}

@test "WASI: an optimised module is at most 256 KB and carries no debug information" {
    require_format wasm
    if [[ "${EXCHANGE_DEMO_OPTIMISED:-0}" != 1 ]]; then
        skip "not an optimised build"
    fi
    local size
    size=$(stat -c %s "$EXCHANGE_DEMO")
    echo "module: $size bytes"
    [[ $size -le $((256 * 1024)) ]]
    # Custom sections are named in the clear.
    ! grep -aq '\.debug_' "$EXCHANGE_DEMO"
}
