#!/usr/bin/env bash
# Checks hoardwright.exe as Windows will see it, without running it:
# - every function it imports is on the allowed list (imports.allowed): a
#   program that edits game files must not import what injectors and
#   debuggers use (SuspendThread, GetThreadContext, OpenProcess ...), which
#   a threading runtime it does not need would bring;
# - no word of Windows' installer detection (install, setup, update,
#   upgrade, patch) in its file name or resources, which would make Windows
#   ask for administrator rights and so stop virtualizing it;
# - its manifest asks for no execution level (so Windows virtualizes it as
#   it does the game) and keeps common controls 6, DPI awareness, long
#   paths and the supported systems.
#   exe_check_test.sh OBJDUMP OBJCOPY HOARDWRIGHT_EXE ALLOWED_LIST
set -euo pipefail
objdump=$1
objcopy=$2
exe=$3
allowed=$4
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

imports=$("$objdump" -p "$exe" | awk '
    /DLL Name:/ { dll = tolower($3); next }
    dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]/ { print dll "!" $3 }
' | sort -u)
[ -n "$imports" ] || fail "no imports read from $exe"
# DLL names compare in lower case, function names as they are.
listed=$( { grep -v '^\s*#' "$allowed" || true; } | awk 'NF { split($1, p, "!"); print tolower(p[1]) "!" p[2] }' | sort -u)
unexpected=$(comm -23 <(echo "$imports") <(echo "$listed"))
if [ -n "$unexpected" ]; then
    fail "imports not on the allowed list ($allowed):"
    echo "$unexpected" | sed 's/^/    /' >&2
fi
echo "$(echo "$imports" | wc -l) functions imported from $(echo "$imports" | cut -d! -f1 | sort -u | tr '\n' ' ')"

name=$(basename "$exe")
echo "$name" | grep -qiE 'install|setup|update|upgrade|patch' && fail "the file name $name would make Windows ask for administrator rights"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$objcopy" -O binary --only-section=.rsrc "$exe" "$work/rsrc.bin"
words=$( (strings -el "$work/rsrc.bin"; strings "$work/rsrc.bin") | grep -iE 'install|setup|update|upgrade|patch' || true)
[ -z "$words" ] || fail "resource text Windows' installer detection would react to: $words"

manifest=$(strings "$work/rsrc.bin" | tr -d '\n')
grep -q 'requestedExecutionLevel' <<<"$manifest" && fail "the manifest asks for an execution level: Windows would not virtualize the program"
grep -q 'Microsoft.Windows.Common-Controls' <<<"$manifest" || fail "the manifest lost common controls 6"
grep -q 'PerMonitorV2' <<<"$manifest" || fail "the manifest lost per-monitor DPI awareness"
grep -q 'longPathAware' <<<"$manifest" || fail "the manifest lost long paths"
grep -q '8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a' <<<"$manifest" || fail "the manifest lost Windows 10 from its supported systems"

[ "$failed" = 0 ] && echo "exe check: passed"
exit "$failed"
