#!/usr/bin/env bash
# shellcheck disable=SC2016  # backticks and ${...} are the documents' and CMake's text
# The documents' checkable facts against the code:
# - every text of the Fix command (src/core/fixcommand) is in the README's
#   message table, in the manual page and in the Windows zip's README.txt,
#   and so is the error box's text for a fault (src/core/forms);
# - the gold's offset and the lowest Windows version the documents state are
#   the code's (kGoldOffset, _WIN32_WINNT);
# - the documents that say the program uses no network are right about what
#   it links: no network library of Qt's or Windows';
# - every test named in the documents exists (this build's ctest -N, or the
#   Windows build's tests in tests/win32/CMakeLists.txt);
# - the labels HACKING.md lists are the labels the tests carry;
# - every relative link in the documents leads to a file.
#   docs_test.sh SOURCE_DIR BUILD_DIR MANUAL
set -euo pipefail
src=$1
build=$2
manual=$3
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }
cd "$src"
docs=(README.md HACKING.md NEWS.md docs/*.md)
flat() { tr -s ' \n\r\t' ' ' <"$1"; }

# The texts, as the pieces of the sentences between the path and reason.
readme=$(flat README.md)
zip_readme=$(flat packaging/windows/README.txt)
man_text=$(MANWIDTH=10000 man -l "$manual" 2>/dev/null | col -b | tr -s ' \n\t' ' ')
[ -n "$man_text" ] || fail "the manual page $manual could not be read"
pieces=$(cat src/core/fixcommand/fixcommand.cpp src/core/fixcommand/fixcommand.h | grep -v '^#' |
    grep -o '"\([^"\\]\|\\.\)*"' |
    sed 's/^"//; s/"$//; s/\\"/"/g' | sed 's/^[ ().]*//; s/[ (]*$//' | awk 'length($0) >= 8')
[ -n "$pieces" ] || fail "no texts read from src/core/fixcommand"
count=0
while IFS= read -r piece; do
    case $piece in *"|"*) continue ;; esac  # the dialog's filter, not a message
    count=$((count + 1))
    grep -qF -- "$piece" <<<"$readme" || fail "README.md does not give the message text \"$piece\""
    grep -qF -- "$piece" <<<"$man_text" || fail "the manual page does not give the message text \"$piece\""
    grep -qF -- "$piece" <<<"$zip_readme" ||
        fail "packaging/windows/README.txt does not give the message text \"$piece\""
done <<<"$pieces"
echo "message texts: $count pieces checked"

# The error box's text for a fault of the program's own.
unexpected=$(sed -n 's/.*kUnexpectedError = "\(.*\)";/\1/p' src/core/forms/formrules.h)
[ -n "$unexpected" ] || fail "no kUnexpectedError read from src/core/forms/formrules.h"
for doc in README.md packaging/windows/README.txt; do
    grep -qF -- "$unexpected" <<<"$(flat "$doc")" || fail "$doc does not give the error box's text \"$unexpected\""
done
grep -qF -- "$unexpected" <<<"$man_text" || fail "the manual page does not give the error box's text \"$unexpected\""

# The gold's offset, wherever the documents for players name a byte.
offset=$(sed -n 's/.*kGoldOffset = \([0-9]*\);/\1/p' src/core/savegame/savegame.h)
[ -n "$offset" ] || fail "no kGoldOffset read from src/core/savegame/savegame.h"
for doc in README.md packaging/windows/README.txt NEWS.md; do
    while read -r byte; do
        [ "$byte" = "$offset" ] || fail "$doc names byte $byte; the gold is at byte $offset"
    done < <(flat "$doc" | grep -oE '(byte|offset) [0-9]+' | grep -oE '[0-9]+$')
done
grep -qF "offset $offset of the save" <<<"$man_text" || fail "the manual page does not name byte offset $offset"

# The lowest Windows version, from the version the Windows program is built for.
winnt=$(grep -o '_WIN32_WINNT=0x[0-9A-Fa-f]*' src/win32/CMakeLists.txt | head -n 1 | cut -d= -f2)
case $winnt in
0x0601) windows=7 ;;
0x0602) windows=8 ;;
0x0603) windows=8.1 ;;
0x0A00 | 0x0a00) windows=10 ;;
*) windows=""; fail "src/win32/CMakeLists.txt builds for _WIN32_WINNT=$winnt, which this test cannot name" ;;
esac
if [ -n "$windows" ]; then
    for doc in README.md packaging/windows/README.txt; do
        flat "$doc" | grep -qE "Windows \(?$windows or later" || fail "$doc does not say Windows $windows or later"
    done
fi
echo "the error box's text, the offset ($offset), Windows $windows: checked"

# No network: nothing the programs link can reach one.
for doc in README.md packaging/windows/README.txt; do
    grep -qi "uses no network" <<<"$(flat "$doc")" || fail "$doc does not say whether the program uses the network"
done
program=$build/hoardwright
if [ -x "$program" ]; then
    if readelf -d "$program" | grep -iE 'NEEDED.*(Qt6Network|libcurl|libssl|libgnutls)'; then
        fail "the documents say no network, and the Linux program links a network library"
    fi
else
    echo "no $program built: its libraries were not checked"
fi
if grep -iE '^(ws2_32|wsock32|wininet|winhttp|urlmon|iphlpapi|dnsapi)\.dll' tests/win32/imports.allowed; then
    fail "the documents say no network, and the Windows program may import a network DLL (tests/win32/imports.allowed)"
fi

# Test names: the Linux ones as this build has them, the Windows ones as
# their CMakeLists.txt names them (the exe check per processor).
linux_tests=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
windows_tests=$(sed 's/\${CMAKE_SYSTEM_PROCESSOR}/x86/g' tests/win32/CMakeLists.txt
    sed 's/\${CMAKE_SYSTEM_PROCESSOR}/x86_64/g' tests/win32/CMakeLists.txt)
named=$(cat "${docs[@]}" | grep -o '`[a-z0-9_]*_\(test\|test_[a-z0-9_]*\|unavailable\)`' | tr -d '`' | sort -u)
while read -r name; do
    [ -n "$name" ] || continue
    grep -qxF "$name" <<<"$linux_tests" && continue
    grep -qw -- "$name" <<<"$windows_tests" && continue
    fail "the documents name a test $name that does not exist"
done <<<"$named"
echo "test names: $(echo "$named" | wc -w) checked"

# Labels: HACKING.md's table against those the tests carry.
listed=$(awk '/^## / { on = ($0 == "## The kinds of test") } on' HACKING.md | grep -o '^| `[a-z0-9]*` |' |
    tr -d '`| ' | sort -u)
used=$(grep -rhoz 'LABELS[^)]*' --include=CMakeLists.txt tests | tr '\0' '\n' |
    grep -o 'LABELS *"\?[a-z0-9;]*' | sed 's/LABELS *"\?//' | tr ';' '\n' | sed '/^$/d' | sort -u)
[ -n "$used" ] || fail "no labels read from tests/"
for label in $(comm -3 <(echo "$listed") <(echo "$used") | tr -d '\t'); do
    if grep -qxF "$label" <<<"$listed"; then
        fail "HACKING.md lists the label $label, which no test carries"
    else
        fail "tests carry the label $label, which HACKING.md does not list"
    fi
done
echo "labels: $(echo "$listed" | wc -w) listed, $(echo "$used" | wc -w) used"

# Links to other files of the source.
for doc in "${docs[@]}"; do
    dir=$(dirname "$doc")
    while read -r target; do
        [ -n "$target" ] || continue
        case $target in http*://* | mailto:* | \#*) continue ;; esac
        path=${target%%#*}
        [ -e "$dir/$path" ] || fail "$doc links to $target, which does not exist"
    done < <(grep -o '](\([^)]*\))' "$doc" | sed 's/^](//; s/)$//')
done

[ "$failed" = 0 ] && echo "documents: passed"
exit "$failed"
