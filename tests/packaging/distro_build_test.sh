#!/usr/bin/env bash
# Builds the source tarball once, as a distribution's package build would:
# from the unpacked tarball (no .git), with plain cmake and no preset, so
# warnings are warnings and not errors, with the system's build flags
# (dpkg-buildflags where there is one), libyaml and SQLite as shared
# libraries, no network, and CMake's usual switch for no tests
# (-DBUILD_TESTING=OFF) with GoogleTest hidden, as on a builder without it.
# The tests themselves are the same sources the run's own tree builds and
# runs: they are not built a second time here. The staged install holds
# the program, the licence, README and NEWS, and none of the Debian
# package's own files.
# Usage: distro_build_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d /tmp/hoardwright-distro.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The tarball as scripts/release.sh makes it: git archive of the commit.
# From an unpacked tarball (no checkout), the folder itself.
src=$work/hoardwright
if git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null 2>&1 &&
    [ "$(git -C "$source_dir" rev-parse --show-toplevel)" = "$(cd "$source_dir" && pwd -P)" ]; then
    git -C "$source_dir" archive --format=tar --prefix=hoardwright/ HEAD | tar -x -C "$work"
else
    cp -a "$source_dir" "$src"
    rm -rf "$src"/build*
fi
[ ! -e "$src/.git" ] || fail "the tarball holds .git"

# A rebuild in another run reuses the objects when ccache is in the
# environment (scripts/ccache.sh); it changes nothing in what is built.
export CCACHE_BASEDIR=$work
if command -v dpkg-buildflags >/dev/null; then
    CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
    export CXXFLAGS LDFLAGS
fi
cmake -S "$src" -B "$src/obj" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
    -DHOARDWRIGHT_LIBYAML=shared -DHOARDWRIGHT_SQLITE=shared -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" >&2; fail "configuring with -DBUILD_TESTING=OFF and GoogleTest hidden failed"; }
grep -qE '^(GTest_DIR|GTEST_[A-Z_]*|Qt6Test_DIR)[:=]' "$src/obj/CMakeCache.txt" && fail "a build without tests looked for GoogleTest or Qt Test"
# (The system's own -Werror=format-security is the distribution's choice.)
grep -qE -- "-Werror( |$)" "$src/obj/build.ninja" && fail "a plain build treats warnings as errors"
cmake --build "$src/obj" >"$work/build.log" 2>&1 || { tail -60 "$work/build.log" >&2; fail "the build failed"; }
echo "built without tests; $(grep -c 'warning:' "$work/build.log" || true) compiler warnings"
[ -z "$(ctest --test-dir "$src/obj" -N | sed -n 's/^ *Test *#[0-9]*: //p')" ] ||
    fail "-DBUILD_TESTING=OFF still defines tests"

# libyaml and SQLite as the distribution ships them: shared, as asked.
for lib in libyaml-0 libsqlite3; do
    readelf -d "$src/obj/hoardwright" | grep -q "NEEDED.*$lib" ||
        fail "the program does not load the shared $lib it was asked to"
done

# Our own -ffile-prefix-map belongs to the release (HOARDWRIGHT_REPRODUCIBLE),
# not to a distribution's build, which brings its own flags.
grep -qF -- "-ffile-prefix-map=$src=" "$src/obj/build.ninja" && fail "a plain build adds the release's -ffile-prefix-map"

# Staged install, as a package's rules would do it.
check_install() {  # BUILD_DIR STAGE
    DESTDIR=$2 cmake --install "$1" >/dev/null || fail "cmake --install $1 failed"
    [ -x "$2/usr/bin/hoardwright" ] || fail "no /usr/bin/hoardwright in the staged install of $1"
    # Built against the system's Qt, the program needs no RUNPATH.
    readelf -d "$2/usr/bin/hoardwright" | grep -qE 'R(UN)?PATH' && fail "the installed program carries a RUNPATH"
    local doc=$2/usr/share/doc/hoardwright
    for f in LICENSE README.md NEWS.md; do
        cmp -s "$doc/$f" "$src/$f" || fail "the install of $1 has no $f in the doc folder as the source has it"
    done
    # What the installed README links to is installed beside it.
    local link
    while read -r link; do
        [ -e "$doc/$link" ] || fail "the installed README links to $link, which the install of $1 lacks"
    done < <(grep -o '](\([^)#:]*\)' "$doc/README.md" | sed 's/^](//' | sort -u)
    # The manual names no file of the doc folder that only the .deb holds
    # without saying so.
    zcat "$2/usr/share/man/man1/hoardwright.1.gz" | grep -o '/usr/share/doc/hoardwright/[A-Za-z.]*' | sort -u |
        while read -r named; do
            [ -e "$2$named" ] || zcat "$2/usr/share/man/man1/hoardwright.1.gz" | grep -q "$named in the Debian package" ||
                fail "the manual names $named, which the install of $1 lacks"
        done
    # Debian's copyright and changelog are the .deb's alone.
    for f in copyright changelog.gz changelog changelog.Debian.gz; do
        [ ! -e "$doc/$f" ] || fail "the install of $1 holds the Debian package's $f"
    done
}
check_install "$src/obj" "$work/stage"
echo "built and installed as a packager builds it (-DBUILD_TESTING=OFF, GoogleTest hidden)"
