#!/usr/bin/env bash
# Under a window manager, which adds a title bar and border only once the
# window is mapped, the whole frame must end up centred on the screen, not
# just the client area.
# Usage: frame_centre_test.sh PROGRAM SHOT_DIR
set -euo pipefail

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"
start_linux_test "$@"
start_window_manager

"$program" >"$work/app.log" 2>&1 &
win=$(wait_window '^Hoardwright$')
[ -n "$win" ] || fail "the window never appeared"

settled_frame "$win"
want_x=$(((1024 - fw) / 2)); want_y=$(((768 - fh) / 2))
shot framed
echo "frame ${fw}x$fh at $fx,$fy; centred is $want_x,$want_y"
[ "${WIDTH}x$HEIGHT" = 396x183 ] || fail "client area is ${WIDTH}x$HEIGHT"
dx=$((fx - want_x)); dy=$((fy - want_y))
[ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || fail "the frame is off centre by $dx,$dy"
echo "1 passed, 0 failed"
