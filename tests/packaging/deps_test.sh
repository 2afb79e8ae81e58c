#!/usr/bin/env bash
# scripts/deps.sh on a system that is not Debian: with dpkg but no apt-get
# (Fedora and Arch package dpkg, its database empty), and with neither, it
# installs nothing, names what it needs by Debian's names and lets the
# build go on (exit 0).
#   deps_test.sh SOURCE_DIR
set -euo pipefail
deps="$1/scripts/deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A PATH of the few tools the script uses, and no apt-get or sudo.
mkdir -p "$work/bin"
for tool in bash env grep cat dirname id sed awk uname; do
    ln -s "$(command -v "$tool")" "$work/bin/$tool"
done

run() {  # what
    local out code=0
    out=$(PATH="$work/bin" bash "$deps" "$1" 2>&1) || code=$?
    [ "$code" = 0 ] || { echo "FAIL: deps.sh $1 $2 exited $code: $out"; exit 1; }
    grep -q "qt6-base-dev\|g++-mingw-w64" <<<"$out" || { echo "FAIL: deps.sh $1 $2 named no package: $out"; exit 1; }
    echo "deps.sh $1 $2: exit 0, names what it needs"
}

# dpkg with an empty database: every package "missing".
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/dpkg"
run run "with dpkg but no apt-get"
run windows "with dpkg but no apt-get"
rm "$work/bin/dpkg-query" "$work/bin/dpkg"
run run "with neither dpkg nor apt-get"
run test "with neither dpkg nor apt-get"
echo "4 passed, 0 failed"
