#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks what a desktop needs:
# the program, a valid desktop entry, icons, valid AppStream data, the manual,
# the licence, README and NEWS (and not the Debian package's own files),
# each naming the project's version and app id. And the build's
# `package_source` target packs nothing (CPack's own would pack the source
# folder with every build folder in it): it names scripts/release.sh.
# Usage: install_test.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$1
id=$2
version=$3
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
for f in usr/bin/hoardwright \
         usr/share/applications/$id.desktop \
         usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/scalable/apps/$id.svg \
         usr/share/man/man1/hoardwright.1.gz \
         usr/share/doc/hoardwright/LICENSE \
         usr/share/doc/hoardwright/README.md \
         usr/share/doc/hoardwright/NEWS.md; do
    [ -e "$dest/$f" ] || fail "$f is not installed"
done
# Debian's copyright and changelog go into the .deb alone (deb_test).
for f in usr/share/doc/hoardwright/copyright usr/share/doc/hoardwright/changelog.gz; do
    [ ! -e "$dest/$f" ] || fail "$f is installed outside the Debian package"
done
[ -x "$dest/usr/bin/hoardwright" ] || fail "the program is not executable"

out=$(desktop-file-validate "$dest/usr/share/applications/$id.desktop" 2>&1) || fail "desktop entry: $out"
[ -z "$out" ] || fail "desktop entry warnings: $out"
appstreamcli validate --no-net --strict "$dest/usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "AppStream data: $(appstreamcli validate --no-net "$dest/usr/share/metainfo/$id.metainfo.xml")"
grep -q "^Icon=$id$" "$dest/usr/share/applications/$id.desktop" || fail "desktop entry names another icon"
grep -q "^Exec=hoardwright$" "$dest/usr/share/applications/$id.desktop" || fail "Exec takes arguments"
for size in 16 24 32 48 64 128; do
    [ -e "$dest/usr/share/icons/hicolor/${size}x$size/apps/$id.png" ] || fail "no ${size}px icon is installed"
    identify -format '%wx%h' "$dest/usr/share/icons/hicolor/${size}x$size/apps/$id.png" | grep -qx "${size}x$size" ||
        fail "the ${size}px icon has the wrong size"
done
manual="$dest/usr/share/man/man1/hoardwright.1.gz"
zcat "$manual" | grep -q "offset" || fail "the manual says nothing of what is written"
zcat "$manual" | head -1 | grep -qF "\"Hoardwright $version\"" || fail "the manual names another version: $(zcat "$manual" | head -1)"
grep -qF "<release version=\"$version\"" "$dest/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream data's newest release is not $version"

# What the package_source target runs, in a folder of its own.
out=$(cd "$dest" && cpack --config "$build/CPackSourceConfig.cmake" -B "$dest/source" 2>&1) &&
    fail "package_source made a package: $out"
grep -q 'scripts/release.sh' <<<"$out" || fail "package_source does not name scripts/release.sh: $out"
[ -z "$(find "$dest/source" -type f 2>/dev/null)" ] || fail "package_source left files: $(find "$dest/source" -type f)"
echo "1 passed, 0 failed"
