#!/usr/bin/env bash
# Installs the Debian 12 packages Hoardwright needs that are not there yet,
# with apt-get (and sudo when not root), after saying which. When none is
# missing it does nothing and needs no apt. `windows`, on a machine that runs
# 32-bit x86 programs, adds dpkg's i386 architecture for 32-bit Wine.
# Usage: scripts/deps.sh run|test|bench|windows|resources|release
set -euo pipefail

run_pkgs=(cmake ninja-build g++ qt6-base-dev qt6-gtk-platformtheme qt6-wayland fonts-dejavu-core
          nlohmann-json3-dev libyaml-dev libsqlite3-dev)
test_pkgs=("${run_pkgs[@]}" libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils imagemagick
           fonts-dejavu-core clang libclang-rt-14-dev desktop-file-utils appstream dpkg-dev file man-db
           weston at-spi2-core python3-pyatspi dbus-daemon openbox fuse3 python3-fusepy lintian zip unzip git
           diffoscope-minimal ccache)

bench_pkgs=("${test_pkgs[@]}" libx11-dev strace bc)

# The Windows program, cross-built with MinGW (32-bit, win32 thread model; a
# 64-bit build runs the tests where 32-bit Wine cannot) and tested under Wine.
# Its record readers' libraries are cross-built from Debian's sources
# (scripts/windows-libs.sh: apt-get source, dpkg-source, SQLite's own tools
# with the host's compiler and Tcl), nlohmann-json's headers serve as they are.
windows_pkgs=(cmake ninja-build g++-mingw-w64-i686-win32 binutils-mingw-w64-i686
              g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 libgtest-dev wine64 wine
              xvfb xauth xdotool x11-utils imagemagick openbox
              dpkg-dev xz-utils debian-archive-keyring gcc make tcl nlohmann-json3-dev)

# Making the Windows icon from its drawing (src/win32/resources/make-resources.sh).
resources_pkgs=(imagemagick librsvg2-bin)

# Making a release (scripts/release.sh; it builds the Windows program with
# scripts/build-windows.sh, which installs its own set).
release_pkgs=("${run_pkgs[@]}" git dpkg-dev file lintian zip unzip)

case "${1:-}" in
    run) wanted=("${run_pkgs[@]}") ;;
    test) wanted=("${test_pkgs[@]}") ;;
    bench) wanted=("${bench_pkgs[@]}") ;;
    windows) wanted=("${windows_pkgs[@]}") ;;
    resources) wanted=("${resources_pkgs[@]}") ;;
    release) wanted=("${release_pkgs[@]}") ;;
    *) echo "usage: $0 run|test|bench|windows|resources|release" >&2; exit 2 ;;
esac

# 32-bit Wine for the 32-bit program's tests, only where this machine can
# run 32-bit x86 programs: elsewhere Debian's wine32 cannot start, and once
# installed it makes `wine` pick its 32-bit loader and breaks 64-bit Wine.
i386=no
if [ "${1:-}" = windows ] && "$(dirname "$0")/probe-32bit.sh"; then
    wanted+=(wine32:i386)
    dpkg --print-foreign-architectures | grep -qx i386 || i386=add
else
    [ "${1:-}" = windows ] && echo "32-bit x86 programs cannot run on this machine: 32-bit Wine is not installed;" \
        "the Windows tests run on a 64-bit build of the same code." >&2
fi

# What is missing, asked of dpkg. Nothing else is needed when nothing is
# missing: no apt, no root, no network.
if ! command -v dpkg-query >/dev/null; then
    echo "$0: this system has no dpkg, so Debian's packages cannot be checked here; going on." >&2
    echo "If the build stops for a missing package, install the equivalents of:" >&2
    echo "  ${wanted[*]}" >&2
    echo "(docs/building.md names them for Fedora and Arch.)" >&2
    exit 0
fi
missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

# dpkg without apt (Fedora and Arch package dpkg, with an empty database):
# nothing can be installed here, and dpkg's word that a package is missing
# says nothing of the system's own packages. The build goes on, and says
# what it stops for if something is really missing.
if ! command -v apt-get >/dev/null; then
    echo "$0: this system has no apt-get, so Debian's packages cannot be installed here; going on." >&2
    echo "If the build stops for a missing package, install the equivalents of (Debian's names):" >&2
    echo "  ${missing[*]}" >&2
    echo "(docs/building.md names them for Fedora and Arch.)" >&2
    exit 0
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Installing ${missing[*]} needs root or sudo." >&2; exit 1; }
    sudo=(sudo)
fi
# Said before anything is done to the machine.
if [ "$i386" = add ]; then
    echo "Adding the i386 architecture to dpkg for 32-bit Wine (wine32:i386): from now on apt-get update"
    echo "fetches 32-bit package lists too. To undo: apt remove 'wine32:i386'; dpkg --remove-architecture i386"
fi
echo "Installing with apt-get${sudo:+ through sudo}: ${missing[*]}"
[ "$i386" = add ] && "${sudo[@]}" dpkg --add-architecture i386
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
