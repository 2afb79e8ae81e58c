#!/usr/bin/env bash
# Installs what is missing, builds Hoardwright with its tests and runs them all.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
# Before any test runs: the release test builds the Windows program too.
scripts/deps.sh windows
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOARDWRIGHT_BUILD_TESTS=ON >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure --timeout 600 "$@"

# The Windows program, cross-built and tested under Wine.
scripts/build-windows.sh --tests
ctest --test-dir build-windows --output-on-failure --timeout 600 "$@"
