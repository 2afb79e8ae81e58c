#!/usr/bin/env bash
# The quick loop after a change: the Linux program's unit and widget tests,
# and the core's tables and the Windows save patch built for Windows and run
# under Wine. No end-to-end, package or release test, no sanitizer rebuild,
# no release. Arguments go to both ctest runs (scripts/quick.sh -R spinrules).
# The whole run, as CI runs it, is scripts/test.sh.
# What is missing is installed first (scripts/deps.sh test and windows, which
# say what before they do it): the Linux test packages, MinGW-w64 and Wine;
# where this machine runs 32-bit x86 programs, 32-bit Wine too, for which
# dpkg's i386 architecture is added. With everything installed it needs no apt.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/deps.sh test
scripts/deps.sh windows
# shellcheck source=scripts/ccache.sh
source scripts/ccache.sh

cmake --preset dev >/dev/null
cmake --build build
ctest --preset dev -L 'unit|widget' -LE 'fuzz|package|release' -j "$jobs" "$@"

# For 32-bit Windows where this machine runs 32-bit programs, else the same
# code for 64-bit (scripts/probe-32bit.sh).
arch=x86_64
scripts/probe-32bit.sh --wine && arch=i686
cmake -S . -B build-windows-quick -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DBUILD_TESTING=ON >/dev/null
cmake --build build-windows-quick --target win32_core_tables
ctest --test-dir build-windows-quick -L core -j "$jobs" --output-on-failure "$@"
