#!/usr/bin/env bash
# Cross-builds the libraries the Windows program reads launchers' records
# with, as static libraries for size: libyaml and SQLite, from Debian's own
# source packages (the versions Debian 12's libyaml-dev and libsqlite3-dev
# are built from, with Debian's patches, its security fixes among them),
# the same libraries the Linux program links. nlohmann-json is header-only and comes from Debian's
# nlohmann-json3-dev as it is (cmake/windows-deps.cmake).
#   scripts/windows-libs.sh ARCH PREFIX      ARCH: i686 (as shipped) or x86_64
# installs PREFIX/lib/libyaml.a and libsqlite3.a, their headers in
# PREFIX/include (yaml.h) and PREFIX/sqlite3 (sqlite3.h). A
# PREFIX already built from the same sources, flags and compilers is left
# as it is; one this machine built before for another tree is copied from
# HOARDWRIGHT_LIBS_CACHE (default ~/.cache/hoardwright/windows-libs).
#
# The sources are fetched once, with apt-get source and an apt state and
# sources list of this script's own (the machine's apt set-up is not
# touched), into HOARDWRIGHT_SOURCES_CACHE (default: build-sources/ in the
# tree). apt checks each file against the Sources index, whose signature it
# checks with Debian's archive keyring; this script then checks each .dsc
# against the hash below, also when it comes from the cache, and
# dpkg-source checks the tarballs against the .dsc's hashes.
#
# The same sources give the same bytes: fixed versions and flags, no build
# path (-ffile-prefix-map), deterministic archives, never through ccache.
set -euo pipefail
# Built by the compilers alone, never from a cache's objects.
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

arch=${1:-}
prefix=${2:-}
case $arch in
i686 | x86_64) ;;
*) echo "usage: $0 i686|x86_64 PREFIX" >&2; exit 2 ;;
esac
[ -n "$prefix" ] || { echo "usage: $0 i686|x86_64 PREFIX" >&2; exit 2; }
tree=$(cd "$(dirname "$0")/.." && pwd -P)
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd -P)
cache=${HOARDWRIGHT_SOURCES_CACHE:-$tree/build-sources}
fail() { echo "windows-libs: $*" >&2; exit 1; }

# Debian 12's versions. Moving to another one: its version here and the
# SHA-256 of its .dsc, as `apt-cache showsrc` lists it.
libyaml_version=0.2.5-1
libyaml_dsc_sha256=1edbf86e5cd76937ff62892ba6c2537456d645d834d4cd4a82430b8be7051bf4
sqlite_version=3.40.1-2+deb12u2
sqlite_dsc_sha256=ee3459ae9d00939741c7708fc1b8ce1bde12d8c3fb1dfa005bbbc8651d884e23

host=$arch-w64-mingw32
cc=$host-gcc-win32
ar=$host-ar
command -v "$cc" >/dev/null || fail "no $cc (scripts/deps.sh windows installs it)"

# For size: the linker drops what the program does not call
# (--gc-sections), function by function.
size_flags="-Os -ffunction-sections -fdata-sections"
# SQLite as the launchers' databases need it, read only:
# - THREADSAFE=2: the save search's threads may each open a database (one
#   connection is never shared); SQLite's global state keeps its locks.
# - memory statistics stay on (SQLite's default): the heap limits
#   (sqlite3_soft_heap_limit64, sqlite3_hard_heap_limit64) work only with them.
# - double-quoted strings stay as SQLite's default and the Linux library
#   have them, so that a database whose schema uses them opens here too.
# - the progress handler stays: the reader checks its budget through it.
# - no extensions loaded, no memory-mapped files, temporary tables in memory
#   (no temporary files), no ANSI file names (UTF-8 in, the wide calls out),
#   none of the shared cache, the deprecated calls, the JSON functions or
#   sqlite3_complete.
sqlite_options=(-DSQLITE_THREADSAFE=2 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_MAX_MMAP_SIZE=0 -DSQLITE_TEMP_STORE=3
                -DSQLITE_WIN32_NO_ANSI -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_JSON
                -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_DECLTYPE -DSQLITE_OMIT_TCL_VARIABLE
                -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -D_WIN32_WINNT=0x0601)

# What the prefix was built from: when it matches, there is nothing to do.
stamp="libyaml $libyaml_version sqlite $sqlite_version
$(sha256sum "$0" "$tree/cmake/mingw-w64-common.cmake" "$tree/cmake/mingw-w64-$arch.cmake" | cut -d' ' -f1)
$(dpkg-query -W "gcc-mingw-w64-${arch/_/-}-win32" "g++-mingw-w64-${arch/_/-}-win32" "binutils-mingw-w64-${arch/_/-}" \
    2>/dev/null || "$cc" --version | head -n 1)"
if [ -f "$prefix/lib/libyaml.a" ] && [ -f "$prefix/lib/libsqlite3.a" ] &&
    [ "$(cat "$prefix/built-from" 2>/dev/null)" = "$stamp" ]; then
    exit 0
fi
# Built once a machine: a fresh clone or build tree takes the libraries this
# machine built before from the same stamp, kept under its checksum
# (HOARDWRIGHT_LIBS_CACHE=none builds them afresh, as a release check may).
libs_cache=${HOARDWRIGHT_LIBS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/hoardwright/windows-libs}
kept=
if [ "$libs_cache" != none ]; then
    kept=$libs_cache/$arch-$(sha256sum <<<"$stamp" | cut -c1-32)
    if [ -f "$kept/lib/libyaml.a" ] && [ -f "$kept/lib/libsqlite3.a" ] &&
        [ "$(cat "$kept/built-from" 2>/dev/null)" = "$stamp" ]; then
        rm -rf "$prefix"
        mkdir -p "$prefix"
        cp -R "$kept/." "$prefix/"
        echo "windows-libs: libyaml $libyaml_version and SQLite $sqlite_version for $host from $kept"
        exit 0
    fi
fi
started=$(date +%s)

# The sources, fetched once.
fetch() {  # package version dsc-sha256
    local package=$1 version=$2 sha=$3 dsc=$cache/${1}_${2#*:}.dsc
    if [ -f "$dsc" ] && echo "$sha  $dsc" | sha256sum -c --status; then
        return 0
    fi
    echo "windows-libs: fetching Debian's source of $package $version into $cache"
    local apt=$cache/apt
    mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/etc"
    # The machine's own Debian mirrors (the archive's and the security
    # updates'), as deb-src lines of this script's own.
    local uris mirror security
    uris=$({ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
        awk '/^deb / { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\//) print $i }
             /^URIs:/ { for (i = 2; i <= NF; i++) print $i }' | sed 's:/*$::')
    mirror=$(grep -m1 '/debian$' <<<"$uris" || echo http://deb.debian.org/debian)
    security=$(grep -m1 '/debian-security$' <<<"$uris" || echo http://deb.debian.org/debian-security)
    cat >"$apt/etc/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $security bookworm-security main
EOF
    local options=(-o "Dir::State=$apt/state" -o "Dir::Etc::SourceList=$apt/etc/sources.list"
                   -o Dir::Etc::SourceParts=/dev/null -o "Dir::Cache=$apt/cache"
                   -o Dir::Etc::Preferences=/dev/null -o Dir::Etc::PreferencesParts=/dev/null -qq)
    if [ "$updated" = no ]; then
        apt-get "${options[@]}" update || fail "apt-get update failed for the private sources list $apt/etc/sources.list"
        updated=yes
    fi
    # apt, run as root, downloads as its own user _apt, into a folder it may
    # write.
    local download=$cache/download
    rm -rf "$download"
    mkdir -p "$download"
    if [ "$(id -u)" = 0 ] && id _apt >/dev/null 2>&1; then
        chown _apt "$download"
    fi
    (cd "$download" && apt-get "${options[@]}" source --download-only "$package=$version") ||
        fail "Debian's archive has no $package $version any more: move to the version it has in this script"
    mv "$download"/* "$cache/"
    rm -rf "$download"
    echo "$sha  $dsc" | sha256sum -c --status || fail "$dsc is not the one this script names (SHA-256 $sha)"
}
mkdir -p "$cache"
updated=no
fetch libyaml "$libyaml_version" "$libyaml_dsc_sha256"
fetch sqlite3 "$sqlite_version" "$sqlite_dsc_sha256"

work=$prefix.work
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib" "$prefix/sqlite3"
map="-ffile-prefix-map=$work=."
jobs=$(($(nproc) < 2 ? $(nproc) : 2))
# Unpacked with Debian's patches applied; dpkg-source checks the tarballs
# against the .dsc (it cannot check the .dsc's own signature without the
# developers' keyring, and says so: the .dsc was checked above).
unpack() {  # dsc folder
    dpkg-source -x "$1" "$2" >"$2.log" 2>&1 || { cat "$2.log" >&2; fail "dpkg-source could not unpack $1"; }
}

# SQLite: Debian's source is SQLite's whole tree; its one-file form (the
# amalgamation, sqlite3.c) is made from the patched tree with SQLite's own
# tools (a few host programs and Tcl scripts), beside the prefix, once for
# both architectures of a build tree.
amalgamation=$(dirname "$prefix")/sqlite3-$sqlite_version-amalgamation
if [ ! -f "$amalgamation/sqlite3.c" ] || [ ! -f "$amalgamation/sqlite3.h" ]; then
    echo "windows-libs: making SQLite's amalgamation from Debian's sqlite3 $sqlite_version"
    # In a folder of its own outside the tree: SQLite's makefile names its
    # source folder whole, and make cannot take a path with a space (a
    # clone in "~/My Projects").
    host_build=$(mktemp -d)
    unpack "$cache/sqlite3_$sqlite_version.dsc" "$host_build/sqlite3"
    mkdir -p "$host_build/sqlite3-host"
    (cd "$host_build/sqlite3-host" && ../sqlite3/configure --disable-tcl --disable-readline >configure.log 2>&1 &&
        make sqlite3.c >make.log 2>&1) || {
        cat "$host_build"/sqlite3-host/*.log >&2
        rm -rf "$host_build"
        fail "making SQLite's amalgamation failed"
    }
    rm -rf "$amalgamation.new"
    mkdir -p "$amalgamation.new"
    cp "$host_build/sqlite3-host/sqlite3.c" "$host_build/sqlite3-host/sqlite3.h" "$amalgamation.new/"
    rm -rf "$host_build"
    rm -rf "$amalgamation"
    mv "$amalgamation.new" "$amalgamation"
fi
mkdir -p "$work/sqlite"
cp "$amalgamation/sqlite3.c" "$amalgamation/sqlite3.h" "$work/sqlite/"
# shellcheck disable=SC2086  # the flags are words
(cd "$work/sqlite" && "$cc" $size_flags "$map" "${sqlite_options[@]}" -c sqlite3.c -o sqlite3.o)
"$ar" rcD "$prefix/lib/libsqlite3.a" "$work/sqlite/sqlite3.o"
# Its header in a folder of its own, so that libyaml's brings no other.
cp "$amalgamation/sqlite3.h" "$prefix/sqlite3/"

# libyaml: its C files compiled as they are, without its own build (which
# would only add a config.h of these four values); the linker keeps only
# the parser, which is all the program calls.
unpack "$cache/libyaml_$libyaml_version.dsc" "$work/libyaml"
libyaml_upstream=${libyaml_version%-*}
libyaml_options=(-DYAML_DECLARE_STATIC -DYAML_VERSION_MAJOR="${libyaml_upstream%%.*}"
                 -DYAML_VERSION_MINOR="$(echo "$libyaml_upstream" | cut -d. -f2)"
                 -DYAML_VERSION_PATCH="${libyaml_upstream##*.}" -DYAML_VERSION_STRING="\"$libyaml_upstream\"")
mkdir -p "$work/libyaml-build"
for c in "$work"/libyaml/src/*.c; do
    # shellcheck disable=SC2086  # the flags are words
    (cd "$work/libyaml" && "$cc" $size_flags "$map" "${libyaml_options[@]}" -Iinclude \
        -c "src/$(basename "$c")" -o "$work/libyaml-build/$(basename "$c" .c).o") ||
        fail "compiling libyaml's $(basename "$c") failed"
done
(cd "$work/libyaml-build" && "$ar" rcD "$prefix/lib/libyaml.a" $(ls ./*.o | LC_ALL=C sort))
cp "$work/libyaml/include/yaml.h" "$prefix/include/"

rm -rf "$work"
echo "$stamp" >"$prefix/built-from"
if [ -n "$kept" ] && mkdir -p "$(dirname "$kept")" 2>/dev/null; then
    # Whole or not at all: another build may take it at the same moment.
    rm -rf "$kept.new.$$"
    if cp -R "$prefix" "$kept.new.$$"; then
        rm -rf "$kept"
        mv "$kept.new.$$" "$kept" || rm -rf "$kept.new.$$"
    else
        rm -rf "$kept.new.$$"
    fi
fi
echo "windows-libs: libyaml $libyaml_version and SQLite $sqlite_version for $host in $prefix ($(($(date +%s) - started)) s)"
