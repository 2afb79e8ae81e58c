#!/usr/bin/env bash
# Runs a Windows program in the test run's Wine session (wine-session.sh)
# and passes its exit code on.
#   wine-run.sh SESSION_DIR PROGRAM.exe [ARGS...]
set -euo pipefail
session=$1
shift
[ -f "$session/env" ] || { echo "no Wine session in $session" >&2; exit 1; }
# shellcheck disable=SC1091
. "$session/env"
exec wine "$@"
