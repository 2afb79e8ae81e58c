#!/usr/bin/env bash
# Installs what is missing and cross-builds the Windows program with MinGW:
# build-windows/hoardwright.exe, one self-contained 32-bit .exe.
#   scripts/build-windows.sh [--tests] [--reproducible]
# With --tests the Windows tests are built too; run them with
#   ctest --test-dir build-windows --output-on-failure
# --reproducible builds the release's bytes (HOARDWRIGHT_REPRODUCIBLE: no
# build folder or link time in the .exe); scripts/release.sh asks for it.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=OFF
reproducible=OFF
for arg in "$@"; do
    case $arg in
    --tests) tests=ON ;;
    --reproducible) reproducible=ON ;;
    *) echo "usage: $0 [--tests] [--reproducible]" >&2; exit 2 ;;
    esac
done

scripts/deps.sh windows
toolchain=cmake/mingw-w64-i686.cmake
# A tree made with another toolchain (the 64-bit one of old) starts afresh.
if [ -f build-windows/CMakeCache.txt ] && ! grep -q "^CMAKE_TOOLCHAIN_FILE.*=.*${toolchain}\$" build-windows/CMakeCache.txt; then
    rm -rf build-windows
fi
# The `windows` preset: built for size (the program's speed is the system's,
# a window and one write, and the save finder's code is half as large at
# -Os), warnings as errors.
cmake --preset windows -DBUILD_TESTING=$tests -DHOARDWRIGHT_REPRODUCIBLE=$reproducible >/dev/null
cmake --build build-windows
if [ -f build-windows/hoardwright.exe ]; then
    echo "build-windows/hoardwright.exe: $(stat -c %s build-windows/hoardwright.exe) bytes"
fi
