#!/usr/bin/env bash
# Makes a release of the committed tree (HEAD) in dist/:
#   hoardwright-VERSION-windows.zip   hoardwright.exe, README.txt, LICENSE.txt
#   hoardwright_VERSION_amd64.deb     the Debian package
#   hoardwright-VERSION.tar.gz        the source (git archive of HEAD)
#   SHA256SUMS                        over the three
# VERSION is the one in CMakeLists.txt's project(). Both programs are built
# from the unpacked source tarball, so they are what the tarball builds and
# nothing depends on .git; uncommitted changes are not in the release.
# The files come out the same, byte for byte, in any folder, at any time,
# under any user, umask, time zone or locale: every date in them is the last
# commit's (SOURCE_DATE_EPOCH), and no build path or link time gets in.
# Then the release checks run (the CTest label release, about 4 minutes on
# two cores: reproducible_test makes the release twice more from two clones
# and compares the bytes, deb_test runs lintian on the package);
# --no-checks leaves them out (the reproducibility test itself uses it).
# docs/releasing.md says more.
# Usage: scripts/release.sh [--no-checks]
set -euo pipefail
checks=yes
case "${1:-}" in
"") ;;
--no-checks) checks=no ;;
*) echo "usage: $0 [--no-checks]" >&2; exit 2 ;;
esac
# Built by the compilers alone, never from a cache's objects.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
cd "$(dirname "$0")/.."
root=$PWD
started=$(date +%s)
fail() { echo "release: $*" >&2; exit 1; }
# CPack creates the package's folders and members with the umask's modes;
# Debian's own package builds set 022 for the same reason.
umask 022

if [ "$checks" = yes ]; then
    echo "release: after the release, its checks run (ctest -L release: the release twice more, about 4 minutes);" \
        "scripts/release.sh --no-checks leaves them out"
fi
scripts/deps.sh release
git rev-parse --verify -q HEAD >/dev/null || fail "not a git checkout with a commit"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "release: uncommitted changes are left out; the release is HEAD $(git rev-parse --short HEAD)" >&2
fi

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct HEAD)
export SOURCE_DATE_EPOCH
version=$(git show HEAD:CMakeLists.txt | sed -n 's/^project(hoardwright VERSION \([0-9][0-9.]*\).*/\1/p')
[ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
name=hoardwright-$version
deb=hoardwright_${version}_amd64.deb
zip=$name-windows.zip
tarball=$name.tar.gz

work=$root/build-release
dist=$root/dist
rm -rf "$work" "$dist"
mkdir -p "$work" "$dist"

# The source: git archive gives fixed owners, order and dates (the commit's);
# gzip -n leaves out the name and time of its own.
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$dist/$tarball"
tar -xzf "$dist/$tarball" -C "$work" --no-same-owner
src=$work/$name

# The Linux program and its package, with Debian's hardening flags (CMake
# reads CXXFLAGS and LDFLAGS, not CPPFLAGS).
(
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
    export CXXFLAGS LDFLAGS
    cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
        -DHOARDWRIGHT_REPRODUCIBLE=ON -DHOARDWRIGHT_LIBYAML=static -DHOARDWRIGHT_SQLITE=static >/dev/null
    cmake --build "$src/build"
    # CPack's archive library reads the staging folder's path in the
    # locale's encoding: in the C locale a path with a letter outside ASCII
    # ("~/Projets été") cannot be read. The package's own names are ASCII,
    # so its bytes do not depend on this.
    LC_ALL=C.UTF-8 cpack --config "$src/build/CPackConfig.cmake" -G DEB -B "$work/deb" >/dev/null
)
cp "$work/deb/$deb" "$dist/$deb"

# The Windows program, as scripts/build-windows.sh builds it.
(cd "$src" && scripts/build-windows.sh --reproducible)
exe=$src/build-windows/hoardwright.exe

# The zip: text files with Windows line ends, fixed modes and dates; zip
# stores local time, so the time zone is fixed too, and -X leaves out
# owners and extra time stamps.
stage=$work/windows
mkdir -p "$stage"
cp "$exe" "$stage/hoardwright.exe"
sed "s/@PROJECT_VERSION@/$version/g; s/\$/\r/" "$src/packaging/windows/README.txt" >"$stage/README.txt"
cat "$src/LICENSE" "$src/packaging/windows/runtime-notice.txt" | sed 's/$/\r/' >"$stage/LICENSE.txt"
chmod 644 "$stage"/*
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
(cd "$stage" && TZ=UTC zip -X -9 -q "$dist/$zip" hoardwright.exe README.txt LICENSE.txt)

# Every place that shows the version shows this one.
[ "$(dpkg-deb -f "$dist/$deb" Version)" = "$version" ] || fail "the package's version is not $version"
strings -el "$exe" | grep -qx "$version" || fail "the Windows version resource does not say $version"
footer="Hoardwright $version - "
strings -el "$exe" | grep -qF "$footer" || fail "the Windows footer does not say $version"
strings -el "$src/build/hoardwright" | grep -qF "$footer" || fail "the Linux footer does not say $version"
grep -qF "<release version=\"$version\"" "$src"/build/packaging/*.metainfo.xml ||
    fail "the AppStream data's newest release is not $version"
[ "$(unzip -Z1 "$dist/$zip" | sort | tr '\n' ' ')" = "LICENSE.txt README.txt hoardwright.exe " ] ||
    fail "the zip holds other files than the three"
lintian --allow-root --fail-on error --tag-display-limit 0 "$dist/$deb" || fail "lintian found errors in the package"
release_date=$(sed -n 's/^set(HOARDWRIGHT_RELEASE_DATE \([0-9-]*\))/\1/p' "$src/CMakeLists.txt")
grep -qxF "## Hoardwright $version ($release_date)" "$src/NEWS.md" || fail "NEWS.md has no notes for $version of $release_date"
commit_date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)
[ "$release_date" = "$commit_date" ] ||
    echo "release: note: the release date in CMakeLists.txt is $release_date, the last commit's $commit_date" >&2

(cd "$dist" && sha256sum "$zip" "$deb" "$tarball" >SHA256SUMS)
echo "release $version of $(git rev-parse --short HEAD), made in $(($(date +%s) - started)) s:"
(cd "$dist" && ls -l "$zip" "$deb" "$tarball" SHA256SUMS | awk '{ printf "  %-36s %9d bytes\n", $9, $5 }')

if [ "$checks" = yes ]; then
    echo "release checks (scripts/release-checks.sh):"
    scripts/release-checks.sh
else
    echo "release: the release checks were not run (--no-checks); before publishing: scripts/release-checks.sh"
fi
