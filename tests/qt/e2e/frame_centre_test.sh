#!/usr/bin/env bash
# Under a window manager, which adds a title bar and border only once the
# window is mapped, the whole frame must end up centred on the screen, not
# just the client area.
# Usage: frame_centre_test.sh PROGRAM SHOT_DIR
set -euo pipefail

program=$1
shots=$2
mkdir -p "$shots"
# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"
start_xvfb
export HOME="$work/home"
mkdir "$HOME"

start_window_manager

"$program" >"$work/app.log" 2>&1 &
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
