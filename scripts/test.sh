#!/usr/bin/env bash
# Installs what is missing, builds Hoardwright with its tests and runs them all:
# the Linux program's, the Windows program's under Wine, and the Linux ones
# again built with the sanitizers. Arguments go to every ctest run
# (scripts/test.sh -R NAME, -L unit).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
# Before any test runs: the release test builds the Windows program too.
scripts/deps.sh windows
cmake --preset dev >/dev/null
cmake --build build
ctest --preset dev "$@"

# The Windows program, cross-built and tested under Wine.
scripts/build-windows.sh --tests
ctest --test-dir build-windows --output-on-failure --timeout 600 "$@"

# The Linux tests built with AddressSanitizer (leak checks on) and
# UndefinedBehaviorSanitizer: all but the package tests and the fuzz run,
# whose target is built with the sanitizers in every build.
cmake --preset sanitizers >/dev/null
cmake --build build-asan
ctest --preset sanitizers "$@"
