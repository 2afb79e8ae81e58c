#!/usr/bin/env bash
# Makes the release twice from two fresh clones of the committed tree, in
# folders of different names and depths (the second's path holds spaces and
# letters outside ASCII, as "~/My Projects" does), one after the other (so at
# different times), under different users (when run as root), umasks, time
# zones and locales, and checks that both give the same SHA256SUMS. When
# they differ, diffoscope shows where.
# Usage: reproducible_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
# An unpacked tarball may lie inside some other checkout: only a checkout of
# this tree itself counts.
top=$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null || true)
if [ "$top" != "$(cd "$source_dir" && pwd -P)" ] || ! git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
    echo "not a git checkout (an unpacked source tarball?): a release is made from a checkout; skipped"
    exit 77
fi
work=$(mktemp -d /tmp/hoardwright-reproducible.XXXXXX)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

first=$work/a/hoardwright
second="$work/second place/Projets été/hw checkout"
git clone -q --no-local "$source_dir" "$first"
git clone -q --no-local "$source_dir" "$second"

started=$(date +%s)
(cd "$first" && umask 022 && TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8 scripts/release.sh --no-checks >"$work/first.log" 2>&1) ||
    { tail -40 "$work/first.log" >&2; fail "the first release failed"; }
middle=$(date +%s)
# The second as another user where we may: a user name and home of its own.
as_user=()
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
    chown -R nobody: "$work/second place"
    as_user=(runuser -u nobody --)
fi
(cd "$second" && umask 077 &&
    "${as_user[@]}" env HOME="$work/second place" TZ=XST-14 LC_ALL=C LANG=de_DE.UTF-8 \
        scripts/release.sh --no-checks >"$work/second.log" 2>&1) ||
    { tail -40 "$work/second.log" >&2; fail "the second release failed"; }
ended=$(date +%s)
echo "first release $((middle - started)) s, second $((ended - middle)) s (as ${as_user[2]:-$(id -un)})"

cat "$first/dist/SHA256SUMS"
if ! cmp -s "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"; then
    diff "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS" >&2 || true
    if command -v diffoscope >/dev/null; then
        while read -r _ file; do
            cmp -s "$first/dist/$file" "$second/dist/$file" ||
                diffoscope --max-report-size 200000 "$first/dist/$file" "$second/dist/$file" >&2 || true
        done <"$first/dist/SHA256SUMS"
    fi
    fail "the two releases differ"
fi
for f in "$first"/dist/*; do
    cmp -s "$f" "$second/dist/$(basename "$f")" || fail "$(basename "$f") differs"
done
echo "1 passed, 0 failed"
