#!/usr/bin/env bash
# Under a window manager, which adds a title bar and border only once the
# window is mapped, the whole frame must end up centred on the screen, not
# just the client area.
# Usage: frame_centre_test.sh PROGRAM SHOT_DIR
set -euo pipefail

program=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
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

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

"$program" >"$work/app.log" 2>&1 &
pids+=($!)
win=""
for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name '^Hoardwright$' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { cat "$work/app.log" >&2; fail "the window never appeared"; }

# Settled: the same place twice in a row.
last=""
for _ in $(seq 40); do
    sleep 0.1
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' || true)
    # xwininfo, not xdotool: xdotool adds the frame to a reparented window's
    # place once more.
    info=$(xwininfo -id "$win")
    X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
    now="$X,$Y,$extents"
    [ -n "$extents" ] && [ "$now" = "$last" ] && break
    last=$now
done
[ -n "$extents" ] || fail "the window manager gave no frame"
IFS=', ' read -r left right top bottom <<<"$extents"
frame_x=$((X - left)); frame_y=$((Y - top))
frame_w=$((WIDTH + left + right)); frame_h=$((HEIGHT + top + bottom))
want_x=$(((1024 - frame_w) / 2)); want_y=$(((768 - frame_h) / 2))
import -window root "$shots/framed.png"
echo "frame ${frame_w}x$frame_h at $frame_x,$frame_y; centred is $want_x,$want_y"
[ "${WIDTH}x$HEIGHT" = 396x183 ] || fail "client area is ${WIDTH}x$HEIGHT"
dx=$((frame_x - want_x)); dy=$((frame_y - want_y))
[ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || fail "the frame is off centre by $dx,$dy"
echo "1 passed, 0 failed"
