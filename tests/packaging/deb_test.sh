#!/usr/bin/env bash
# Builds the Debian package, checks its contents and dependencies and that
# lintian finds no error in it, and, as root on a machine without
# Hoardwright installed, installs it with apt and removes it again.
# Usage: deb_test.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$(cd "$1" && pwd)
id=$2
version=$3
out=$(mktemp -d)
installed=""
cleanup() {
    [ -n "$installed" ] && apt-get -o DPkg::Lock::Timeout=600 remove -y -qq hoardwright >/dev/null 2>&1 || true
    rm -rf "$out"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$out" && cpack --config "$build/CPackConfig.cmake" -G DEB >/dev/null)
deb=$(ls "$out"/hoardwright_*.deb)
[ -f "$deb" ] || fail "no package was made"
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/hoardwright ./usr/share/applications/$id.desktop ./usr/share/metainfo/$id.metainfo.xml \
         ./usr/share/man/man1/hoardwright.1.gz ./usr/share/doc/hoardwright/copyright \
         ./usr/share/doc/hoardwright/changelog.gz ./usr/share/doc/hoardwright/README.md \
         ./usr/share/doc/hoardwright/NEWS.md; do
    grep -q " $f$" <<<"$contents" || fail "$f is not in the package"
done
# The licence is in copyright, in Debian's form: no second copy.
grep -q " ./usr/share/doc/hoardwright/LICENSE$" <<<"$contents" && fail "the package carries LICENSE beside copyright"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
grep -q qt6-wayland <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks qt6-wayland"
[ "$(dpkg-deb -f "$deb" Section)" = utils ] || fail "section is not utils"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
[ "$(basename "$deb")" = "hoardwright_${version}_amd64.deb" ] || fail "package named $(basename "$deb")"
# Every file and folder belongs to root, folders and the program are 755,
# everything else 644, whatever the umask of whoever built it.
odd=$(dpkg-deb -c "$deb" | awk '$2 != "root/root" || ($1 !~ /^(drwxr-xr-x|-rw-r--r--)$/ && $6 != "./usr/bin/hoardwright")')
[ -z "$odd" ] || fail "owners or permissions: $odd"
if command -v lintian >/dev/null; then
    # Errors fail; warnings are listed (the README says which are left and why).
    lintian --allow-root --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 ||
        { cat "$out/lintian.log" >&2; fail "lintian found errors"; }
    cat "$out/lintian.log"
else
    echo "lintian is not installed: the package's checks by lintian were not run"
fi

if [ "$(id -u)" = 0 ] && ! dpkg-query -W hoardwright >/dev/null 2>&1; then
    installed=yes
    # Another apt run (an update in the background) may hold the lock for a
    # while: wait for it instead of failing.
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >"$out/apt.log" 2>&1 \
        || { cat "$out/apt.log" >&2; fail "apt could not install the package"; }
    [ -x /usr/bin/hoardwright ] || fail "installed, but no /usr/bin/hoardwright"
    apt-get -o DPkg::Lock::Timeout=600 remove -y -qq hoardwright >"$out/apt.log" 2>&1 \
        || { cat "$out/apt.log" >&2; fail "apt could not remove the package"; }
    installed=""
    [ ! -e /usr/bin/hoardwright ] || fail "removed, but /usr/bin/hoardwright is still there"
    [ ! -e /usr/share/applications/$id.desktop ] || fail "desktop entry left behind"
else
    echo "not root, or Hoardwright already installed: install and removal not tried"
fi
echo "1 passed, 0 failed"
