#!/usr/bin/env bash
# The program as a screen reader meets it: a private session bus with the
# accessibility bus, a real X server, and atspi_check.py driving the window
# through AT-SPI alone.
# Usage: atspi_test.sh PROGRAM
set -euo pipefail

program=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "${HOARDWRIGHT_IN_SESSION:-}" ]; then
    export HOARDWRIGHT_IN_SESSION=1
    exec dbus-run-session -- "$0" "$@"
fi

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$HOME"
unset QT_QPA_PLATFORM XDG_CURRENT_DESKTOP WAYLAND_DISPLAY

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)
head -c 2048 /dev/urandom >"$work/darkomen.sav"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 NO_AT_BRIDGE=0
"$program" >"$work/app.log" 2>&1 &
app=$!
pids+=($app)
/usr/bin/python3 "$here/atspi_check.py" "$work/darkomen.sav" || { cat "$work/app.log" >&2; exit 1; }
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "Exit pressed through AT-SPI did not end the program"
wait "$app" || fail "the program ended with an error"
echo "1 passed, 0 failed"
