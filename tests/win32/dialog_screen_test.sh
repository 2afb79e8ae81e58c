#!/usr/bin/env bash
# The open-file dialog lies whole on the screen, as on a Steam Deck
# (1280x800) and on the smallest and a large common screen: hoardwright.exe
# under Wine on an X screen of each size with a window manager, Choose File
# pressed, and the "Open" window's whole frame (title bar and border the
# window manager adds included) must lie on the screen, centred on the main
# window where it fits there. The Steam Deck's screen is tried once more
# with no window manager, which moves nothing back onto the screen (openbox
# does, part of the way). A screenshot of each screen lands in SHOT_DIR.
#
# Each size needs its own X server, and a Wine prefix learns its monitor
# when its wineserver starts: the test keeps a prefix of its own (made once)
# and restarts its wineserver for every screen, leaving the run's session
# alone.
#   dialog_screen_test.sh SESSION_DIR HOARDWRIGHT_EXE SHOT_DIR
set -euo pipefail

session=$(realpath "$1")
program=$(realpath "$2")
shots=$(realpath -m "$3")
# shellcheck disable=SC1091
. "$session/env"
mkdir -p "$shots"
rm -f "$shots"/dialog-*.png
# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"

export WINEPREFIX="$work/prefix"
stop_screen() {
    wineserver -k 2>/dev/null || true
    [ -z "${wm:-}" ] || kill "$wm" 2>/dev/null || true
    [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    wm="" xvfb=""
}
trap 'stop_screen; cleanup' EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -z "${screen:-}" ] || import -window root "$shots/dialog-$screen-failure.png" 2>/dev/null || true
    exit 1
}

# A private X server of the given size, with openbox unless the second
# argument is "bare": sets DISPLAY.
start_screen() {
    rm -f "$work/display"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || fail "Xvfb did not start at $1"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
    [ "${2:-}" != bare ] || return 0
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    fail "the window manager did not start at $1"
}

# The whole frame of a window once the window manager has settled it (the
# same place twice in a row); with none, the window itself: sets fx fy fw fh.
frame_of() {
    local last="" now extents info x y w h
    for _ in $(seq 50); do
        sleep 0.1
        if [ "$bare" = bare ]; then
            extents="0, 0, 0, 0"
        else
            extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' || true)
        fi
        # xwininfo, not xdotool: xdotool adds the frame to a reparented
        # window's place once more.
        info=$(xwininfo -id "$1")
        x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
        y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
        w=$(sed -n 's/^ *Width: *//p' <<<"$info")
        h=$(sed -n 's/^ *Height: *//p' <<<"$info")
        now="$x,$y,$w,$h,$extents"
        [ -n "$extents" ] && [ "$now" = "$last" ] && break
        last=$now
    done
    [ -n "$extents" ] || fail "the window manager gave window $1 no frame"
    local left right top bottom
    IFS=', ' read -r left right top bottom <<<"$extents"
    fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
}

started=$SECONDS
start_screen 1280x800
wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wineboot"; }
# The run's session draws "MS Sans Serif" 13 pixels high, as Windows does.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Sans Serif' /t REG_SZ /d 'DejaVu Sans' /f \
    >>"$work/wineboot.log" 2>&1 || true
stop_screen
echo "prefix made in $((SECONDS - started)) s"

failures=0
for screen in 1280x720 1280x800 1920x1080 1280x800-bare; do
    size=${screen%-bare}
    bare=${screen#"$size"}
    bare=${bare#-}
    sw=${size%x*} sh=${size#*x}
    start_screen "$size" "$bare"
    wine "$program" >"$work/app.log" 2>&1 &
    app=$!
    win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Hoardwright$' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] || fail "no window on the $screen screen"
    frame_of "$win"
    mx=$fx my=$fy mw=$fw mh=$fh
    # Choose File, where the stored layout puts it (client 32,96, 75x25).
    info=$(xwininfo -id "$win")
    cx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    cy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    xdotool mousemove $((cx + 32 + 37)) $((cy + 96 + 12)) click 1
    dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Open$' 2>/dev/null | head -n 1 || true)
    [ -n "$dialog" ] || fail "no open-file dialog on the $screen screen"
    frame_of "$dialog"
    # Its folders listed, for the picture.
    sleep 1
    import -window root "$shots/dialog-$screen.png"
    echo "$screen: main window ${mw}x$mh at $mx,$my; dialog ${fw}x$fh at $fx,$fy" \
        "(bottom edge $((fy + fh)), right edge $((fx + fw)))"
    if [ "$fx" -lt 0 ] || [ "$fy" -lt 0 ] || [ $((fx + fw)) -gt "$sw" ] || [ $((fy + fh)) -gt "$sh" ]; then
        echo "FAIL: on the $screen screen the dialog reaches past the screen's edge" >&2
        failures=$((failures + 1))
    else
        # Centred on the main window where that fits on the screen; the
        # window manager's frame may differ from the one Windows measures
        # by a title bar's height.
        want_x=$((mx + (mw - fw) / 2)) want_y=$((my + (mh - fh) / 2))
        if [ "$want_x" -ge 0 ] && [ "$want_y" -ge 0 ] && [ $((want_x + fw)) -le "$sw" ] &&
            [ $((want_y + fh)) -le "$sh" ]; then
            dx=$((fx - want_x)) dy=$((fy - want_y))
            if [ "${dx#-}" -gt 16 ] || [ "${dy#-}" -gt 16 ]; then
                echo "FAIL: on the $screen screen the dialog fits, but is off the main window's centre" \
                    "by $dx,$dy" >&2
                failures=$((failures + 1))
            fi
        fi
    fi
    xdotool key --window "$dialog" Escape 2>/dev/null || true
    sleep 0.5
    kill "$app" 2>/dev/null || true
    stop_screen
done
screen=""
[ "$failures" -eq 0 ] || fail "$failures screen(s) failed"
echo "dialog on screen: every size passed"
