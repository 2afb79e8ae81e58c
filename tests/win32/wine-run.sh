#!/usr/bin/env bash
# Runs a Windows program in the test run's Wine session (wine-session.sh)
# and passes its exit code on.
#   wine-run.sh SESSION_DIR PROGRAM.exe [ARGS...]
#
# A test program always writes to its standard output first (GoogleTest's
# "Running main() ..."). One that fails having written nothing there never
# ran: Wine failed to start it. A whole CI run once lost a test that way
# (failed in 0.05 s, no output, the same program passing in every other
# run), so such a start is tried once more and said; a program that ran and
# failed is never run again.
set -uo pipefail
session=$1
shift
[ -f "$session/env" ] || { echo "no Wine session in $session" >&2; exit 1; }
# shellcheck disable=SC1091
. "$session/env"

said=$(mktemp) || exit 1
trap 'rm -f "$said"' EXIT
for attempt in 1 2; do
    started=$SECONDS
    wine "$@" | tee "$said"
    code=${PIPESTATUS[0]}
    if [ "$code" -eq 0 ] || [ -s "$said" ] || [ "$attempt" -eq 2 ]; then
        exit "$code"
    fi
    echo "wine-run.sh: Wine ended $(basename "$1") with exit code $code after $((SECONDS - started)) s" \
         "before it wrote a line (it never started); starting it once more" >&2
done
