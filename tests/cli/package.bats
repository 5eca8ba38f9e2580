#!/usr/bin/env bats
# The Debian package holds a working program and its manual page. It is
# unpacked into a scratch folder, never installed on the system.

load common

setup_file() {
    if ! command -v dpkg-deb >/dev/null; then
        skip "dpkg-deb is not available"
    fi
    cd "$BATS_FILE_TMPDIR" || return 1
    "$CPACK_COMMAND" -G DEB --config "$EXCHANGE_DEMO_BUILD_DIR/CPackConfig.cmake" \
        -B "$BATS_FILE_TMPDIR/pkg" >cpack.log 2>&1 || { cat cpack.log; return 1; }
    local -a debs=("$BATS_FILE_TMPDIR"/pkg/*.deb)
    [[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { ls -R pkg; return 1; }
    cp "${debs[0]}" exchange-demo.deb
    dpkg-deb -x exchange-demo.deb root
}

@test "the unpacked program runs and writes the two lines" {
    status=0
    "$BATS_FILE_TMPDIR/root/usr/bin/exchange-demo" >out 2>err || status=$?
    assert_clean_run "$status"
}

@test "the manual page ships and renders without warnings" {
    local page="$BATS_FILE_TMPDIR/root/usr/share/man/man1/exchange-demo.1"
    [[ -f "$page" ]]
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >rendered 2>warnings
    assert_same_bytes empty warnings
    grep -q 'exchange-demo - show two integers exchanged by reference' rendered
    grep -q 'EXIT STATUS' rendered
}

@test "control fields name the package, its version, maintainer and purpose" {
    local deb="$BATS_FILE_TMPDIR/exchange-demo.deb"
    [[ "$(dpkg-deb -f "$deb" Package)" == exchange-demo ]]
    [[ "$(dpkg-deb -f "$deb" Version)" =~ ^[0-9]+\.[0-9]+\.[0-9]+ ]]
    [[ "$(dpkg-deb -f "$deb" Maintainer)" == *@* ]]
    dpkg-deb -f "$deb" Description >description
    cat description
    # A summary line and a longer text below it.
    [[ $(wc -l <description) -ge 2 ]]
    grep -q 'by reference' description
}
