#!/usr/bin/env bash
# The program as a screen reader meets it: a real X server, a private
# session bus with the accessibility bus, and atspi_check.py driving the
# window through AT-SPI alone.
# Usage: atspi_test.sh PROGRAM
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"
start_linux_test "$1"

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
head -c 2048 /dev/urandom >"$work/darkomen.sav"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
"$program" >"$work/app.log" 2>&1 &
app=$!
/usr/bin/python3 "$here/atspi_check.py" "$work/darkomen.sav" || { cat "$work/app.log" >&2; exit 1; }
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Exit pressed through AT-SPI did not end the program"
wait "$app" || fail "the program ended with an error"
echo "1 passed, 0 failed"
