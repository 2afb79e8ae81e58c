#!/usr/bin/env bash
# Starts the built program on a headless Wayland compositor (weston) and
# reads what it asks of the compositor: its title, its app id (which must be
# the desktop entry's name, so the desktop finds its icon), a fixed size, no
# maximised or full-screen state; and that it says nothing on stderr. Then
# asks the window to maximise, as the title bar the toolkit draws there does,
# and checks that the program lives on at its size.
# Usage: wayland_test.sh PROGRAM MAXIMISE_PROBE DESKTOP_FILE SHOT_DIR
set -euo pipefail

program=$1
probe=$2
desktop=$3
shots=$4
mkdir -p "$shots"
# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME="$work/home"
mkdir "$HOME"
unset DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE
start_session_bus
export WAYLAND_DISPLAY=hoardwright-test QT_QPA_PLATFORM=wayland

# --debug lets the screenshot client in.
weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 \
       --width=1024 --height=768 --debug >"$work/weston.log" 2>&1 &
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.05; done
[ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { cat "$work/weston.log" >&2; fail "weston did not start"; }

# The client's side of the protocol goes to stderr with WAYLAND_DEBUG; every
# other line there is something the program said.
WAYLAND_DEBUG=client "$program" >"$work/app.out" 2>"$work/app.err" &
app_pid=$!
wait_until 10 "the window to be configured" has_line "$work/app.err" 'ack_configure'
# Its first picture handed to the compositor, for the screenshot.
wait_until 10 "the window's first frame" has_line "$work/app.err" '-> wl_surface@[0-9]+\.attach\(wl_buffer@'
(cd "$work" && timeout 10 weston-screenshooter >/dev/null 2>&1 && mv wayland-screenshot-*.png "$shots/wayland.png") ||
    echo "no screenshot taken"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended by itself"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true

requests=$(grep -E '^\[ *[0-9.]+\] +-> xdg_toplevel' "$work/app.err" || true)
echo "$requests"
grep -q 'set_title("Hoardwright")' <<<"$requests" || fail "the title is not Hoardwright"
app_id=$(basename "$desktop" .desktop)
grep -q "set_app_id(\"$app_id\")" <<<"$requests" || fail "the app id is not $app_id"
min=$(grep -o 'set_min_size([0-9]*, [0-9]*)' <<<"$requests" | tail -n 1 | grep -o '([0-9, ]*)')
max=$(grep -o 'set_max_size([0-9]*, [0-9]*)' <<<"$requests" | tail -n 1 | grep -o '([0-9, ]*)')
[ -n "$min" ] && [ "$min" = "$max" ] && [ "$min" != "(0, 0)" ] || fail "the size is not fixed: min $min, max $max"
! grep -qE 'set_maximized|set_fullscreen' <<<"$requests" || fail "the window asked to be maximised or full screen"
said=$(grep -vE '^\[ *[0-9.]+\] ' "$work/app.err" || true)
[ -z "$said" ] || fail "the program wrote to stderr: $said"

"$probe" >"$work/probe.out" 2>"$work/probe.err" || {
    cat "$work/probe.out" "$work/probe.err" >&2
    fail "the program did not survive a maximise request"
}
cat "$work/probe.out"
[ ! -s "$work/probe.err" ] || fail "maximising wrote to stderr: $(cat "$work/probe.err")"
echo "1 passed, 0 failed"
