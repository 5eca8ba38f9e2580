#!/usr/bin/env bats
# SPDX-License-Identifier: MIT
#
# The packages hold a working program, its manual page and its licence. They
# are unpacked into a scratch folder, never installed on the system: the
# Debian package and the tarball on Linux, the ZIP on Windows, the tarball
# for WASI.

load ../common

# Makes one package with cpack and copies it to $BATS_FILE_TMPDIR/<name>.
make_package() {
    local generator=$1 name=$2
    "$CPACK_COMMAND" -G "$generator" --config "$EXCHANGE_DEMO_BUILD_DIR/CPackConfig.cmake" \
        -B "$BATS_FILE_TMPDIR/pkg-$generator" >"cpack-$generator.log" 2>&1 ||
        { cat "cpack-$generator.log"; return 1; }
    local -a made=("$BATS_FILE_TMPDIR/pkg-$generator"/*.*)
    [[ ${#made[@]} -eq 1 && -f "${made[0]}" ]] || { ls -R "pkg-$generator"; return 1; }
    cp "${made[0]}" "$name"
}

# Makes the tarball and unpacks it into $BATS_FILE_TMPDIR/tarball.
make_tarball() {
    make_package TGZ exchange-demo.tar.gz
    mkdir tarball
    tar -xzf exchange-demo.tar.gz -C tarball
}

setup_file() {
    cd "$BATS_FILE_TMPDIR" || return 1
    case "${EXCHANGE_DEMO_FORMAT:-}" in
        pe)
            make_package ZIP exchange-demo.zip
            mkdir root
            (cd root && "$CMAKE_COMMAND" -E tar xf ../exchange-demo.zip)
            ;;
        wasm)
            make_tarball
            ln -s tarball root
            ;;
        *)
            make_package DEB exchange-demo.deb
            dpkg-deb -x exchange-demo.deb root
            make_tarball
            ;;
    esac
}

require_deb() {
    if [[ "${EXCHANGE_DEMO_FORMAT:-}" != elf ]]; then
        skip "only Linux gets a Debian package"
    fi
}

require_tarball() {
    if [[ "${EXCHANGE_DEMO_FORMAT:-}" == pe ]]; then
        skip "Windows gets a ZIP, not a tarball"
    fi
}

require_zip() {
    if [[ "${EXCHANGE_DEMO_FORMAT:-}" != pe ]]; then
        skip "only Windows gets a ZIP"
    fi
}

@test "the unpacked program runs and writes the two lines" {
    local -a programs
    mapfile -t programs < <(find -L "$BATS_FILE_TMPDIR/root" -type f \
        \( -path '*/bin/exchange-demo' -o -name exchange-demo.exe -o -name exchange-demo.wasm \))
    [[ ${#programs[@]} -eq 1 ]]
    run_status "${emulator[@]}" "${programs[0]}" >out 2>err
    assert_clean_run "$status"
}

@test "Debian: the manual page ships compressed and renders without warnings" {
    require_deb
    local page="$BATS_FILE_TMPDIR/root/usr/share/man/man1/exchange-demo.1.gz"
    [[ -f "$page" ]]
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >rendered 2>warnings
    assert_same_bytes empty warnings
    grep -q 'exchange-demo - show two integers exchanged by reference' rendered
    grep -q 'EXIT STATUS' rendered
}

@test "Debian: control fields name the package, its version, architecture and purpose" {
    require_deb
    local deb="$BATS_FILE_TMPDIR/exchange-demo.deb"
    [[ "$(dpkg-deb -f "$deb" Package)" == exchange-demo ]]
    [[ "$(dpkg-deb -f "$deb" Version)" =~ ^[0-9]+\.[0-9]+\.[0-9]+ ]]
    [[ "$(dpkg-deb -f "$deb" Maintainer)" == *@* ]]
    # The package is for the machine the program was built for.
    local arch machine
    arch=$(dpkg-deb -f "$deb" Architecture)
    machine=$(readelf --file-header "$BATS_FILE_TMPDIR/root/usr/bin/exchange-demo" |
        sed -n 's/^ *Machine: *//p')
    echo "$arch: $machine"
    # readelf's name of the machine for each of Debian's architectures.
    case "$arch" in
        amd64) [[ "$machine" == *X86-64* ]] ;;
        i386) [[ "$machine" == *80386* ]] ;;
        arm64) [[ "$machine" == *AArch64* ]] ;;
        armel | armhf) [[ "$machine" == ARM ]] ;;
        mips64el | mipsel) [[ "$machine" == *MIPS* ]] ;;
        ppc64el) [[ "$machine" == *PowerPC64* ]] ;;
        riscv64) [[ "$machine" == *RISC-V* ]] ;;
        s390x) [[ "$machine" == *S/390* ]] ;;
        loong64) [[ "$machine" == *LoongArch* ]] ;;
        *) echo "no check for $arch"; return 1 ;;
    esac
    dpkg-deb -f "$deb" Description >description
    cat description
    # A summary line and a longer text below it, in lines of a sane length.
    [[ $(wc -l <description) -ge 3 ]]
    ! grep -q '.\{81\}' description || return 1
    grep -q 'by reference' description
}

@test "Debian: a dynamic program depends on its libraries, a static one on none" {
    require_deb
    local deb="$BATS_FILE_TMPDIR/exchange-demo.deb"
    local depends
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "linkage $EXCHANGE_DEMO_LINKAGE, Depends: $depends"
    if [[ "$EXCHANGE_DEMO_LINKAGE" == static ]]; then
        [[ -z "$depends" ]]
    else
        [[ "$depends" == *libc6* && "$depends" == *libstdc++6* ]]
    fi
}

@test "Debian: the licence ships as a machine-readable copyright file" {
    require_deb
    local copyright="$BATS_FILE_TMPDIR/root/usr/share/doc/exchange-demo/copyright"
    [[ -f "$copyright" ]]
    grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
        "$copyright"
    grep -q '^Copyright: 2026 The exchange-demo authors$' "$copyright"
    grep -q 'Permission is hereby granted, free of charge' "$copyright"
}

@test "Debian: lintian finds nothing, with only the one override" {
    require_deb
    local deb="$BATS_FILE_TMPDIR/exchange-demo.deb"
    run_status lintian --pedantic -I -E --show-overrides "$deb" >lintian.out 2>lintian.err
    cat lintian.out lintian.err
    assert_status 0 "$status"
    # Every tag, of any level, is a line of its own; the override of a
    # static PIE shows as O: under its reason (N:). Nothing else may be
    # reported.
    if [[ "$EXCHANGE_DEMO_LINKAGE" == static ]]; then
        grep -q '^O: exchange-demo: shared-library-lacks-prerequisites ' lintian.out
    fi
    ! grep -Ev '^(N: |O: exchange-demo: shared-library-lacks-prerequisites )' lintian.out
}

@test "the tarball carries the program and the licence" {
    require_tarball
    local -a licences
    mapfile -t licences < <(find "$BATS_FILE_TMPDIR/tarball" -type f -name LICENSE)
    [[ ${#licences[@]} -eq 1 ]]
    grep -q '^MIT License$' "${licences[0]}"
    find "$BATS_FILE_TMPDIR/tarball" -type f -path '*/bin/exchange-demo*' | grep -q .
}

@test "Windows: the ZIP carries the program, README, licence and manual as text" {
    require_zip
    local root="$BATS_FILE_TMPDIR/root"
    find "$root" -type f | sort
    find "$root" -type f -name exchange-demo.exe | grep -q .
    find "$root" -type f -name README.md | grep -q .
    grep -q '^MIT License$' "$(find "$root" -type f -name LICENSE)"
    local manual
    manual=$(find "$root" -type f -name exchange-demo.txt)
    grep -q 'EXIT STATUS' "$manual"
    # Plain text: no roff requests and no terminal escapes.
    ! grep -q $'^\\.\\|\x1b' "$manual"
}
