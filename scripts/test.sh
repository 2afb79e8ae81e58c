#!/usr/bin/env bash
# The whole run: installs what is missing, builds Hoardwright with its
# tests and runs every one of them once: the Linux program's (the package
# checks and the fuzz run included), the Windows program's under Wine, and
# the Linux ones again built with the sanitizers. Each tree is built once
# and shared by the tests that need it. The release checks (the release
# made twice and compared, lintian; label `release`) are a tier of their
# own: scripts/release-checks.sh, which CI runs after this.
# Arguments go to every ctest run (scripts/test.sh -R NAME, -L unit).
# The quick loop after a change is scripts/quick.sh.
# At the end it prints each phase's time.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS

phases=()
phase_started=$SECONDS
# Ends the phase running now and notes its time.
phase() {  # name
    phases+=("$(printf '%-34s %5d s' "$1" $((SECONDS - phase_started)))")
    phase_started=$SECONDS
}
report() {
    echo "scripts/test.sh: where the time went"
    printf '  %s\n' "${phases[@]}"
    echo "  the whole run: $((SECONDS - started)) s"
}
trap report EXIT

scripts/deps.sh test
scripts/deps.sh windows
phase "installs (scripts/deps.sh)"
# shellcheck source=scripts/ccache.sh
source scripts/ccache.sh

cmake --preset dev >/dev/null
cmake --build build
phase "Linux build (build/)"
# The Windows program before any Linux test: its tests and its notices are
# the Windows tree's, built once here.
scripts/build-windows.sh --tests
phase "Windows build (build-windows/)"

# Tests that can run side by side do: each has its own home folder, and the
# end-to-end ones their own X server and session bus; the few that cannot
# share the machine (a system-wide install, timing) run alone (RUN_SERIAL).
ctest --preset dev -j "$jobs" -LE release "$@"
phase "Linux tests"

ctest --test-dir build-windows --output-on-failure --timeout 600 -j "$jobs" "$@"
phase "Windows tests under Wine"

# The Linux tests built with AddressSanitizer (leak checks on) and
# UndefinedBehaviorSanitizer: all but the package and release checks and
# the fuzz run, whose target is built with the sanitizers in every build.
cmake --preset sanitizers >/dev/null
cmake --build build-asan
phase "sanitizer build (build-asan/)"
ctest --preset sanitizers -j "$jobs" "$@"
phase "sanitizer tests"
