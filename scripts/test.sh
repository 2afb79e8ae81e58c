#!/usr/bin/env bash
# The whole run, as CI runs it: installs what is missing, builds Hoardwright
# with its tests and runs every one of them: the Linux program's (the
# package and release checks and the fuzz run included), the Windows
# program's under Wine, and the Linux ones again built with the sanitizers.
# Arguments go to every ctest run (scripts/test.sh -R NAME, -L unit).
# The quick loop after a change is scripts/quick.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS

scripts/deps.sh test
# Before any test runs: the release test builds the Windows program too.
scripts/deps.sh windows
# shellcheck source=scripts/ccache.sh
source scripts/ccache.sh

cmake --preset dev >/dev/null
cmake --build build
# Tests that can run side by side do: each has its own home folder, and the
# end-to-end ones their own X server and session bus; the few that cannot
# share the machine (a system-wide install, the release built twice, timing)
# run alone (RUN_SERIAL).
ctest --preset dev -j "$jobs" "$@"

# The Windows program, cross-built and tested under Wine.
scripts/build-windows.sh --tests
ctest --test-dir build-windows --output-on-failure --timeout 600 -j "$jobs" "$@"

# The Linux tests built with AddressSanitizer (leak checks on) and
# UndefinedBehaviorSanitizer: all but the package and release checks and
# the fuzz run, whose target is built with the sanitizers in every build.
cmake --preset sanitizers >/dev/null
cmake --build build-asan
ctest --preset sanitizers -j "$jobs" "$@"
echo "scripts/test.sh: the whole run took $((SECONDS - started)) s"
