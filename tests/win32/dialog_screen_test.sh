#!/usr/bin/env bash
# The open-file dialog lies whole on the screen, as on a Steam Deck
# (1280x800) and on the smallest and a large common screen: hoardwright.exe
# under Wine on an X screen of each size with a window manager, Choose File
# pressed, and the "Open" window's whole frame (title bar and border the
# window manager adds included) must lie on the screen, centred across it
# with a third of the free height above it where it fits (the form rules'
# place, which the Linux program's dialog takes too). The Steam Deck's screen is tried once more
# with no window manager, which moves nothing back onto the screen (openbox
# does, part of the way). A screenshot of each screen lands in SHOT_DIR.
#
# Each size needs its own X server, and a Wine prefix learns its monitor
# when its wineserver starts: the test keeps a prefix of its own (made once)
# and restarts its wineserver for every screen, leaving the run's session
# alone.
#   dialog_screen_test.sh SESSION_DIR HOARDWRIGHT_EXE SHOT_DIR
set -euo pipefail

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
enter_wine_session "$1" "$2" "$3" 'dialog-*.png'

export WINEPREFIX="$work/prefix"
stop_screen() {
    wineserver -k 2>/dev/null || true
    [ -z "${wm:-}" ] || kill "$wm" 2>/dev/null || true
    [ -z "${xvfb:-}" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    wm="" xvfb=""
}
trap 'stop_screen; cleanup' EXIT

# A private X server of the given size, with openbox unless the second
# argument is "bare": sets DISPLAY.
start_screen() {
    start_x_server "$1"
    [ "${2:-}" = bare ] || start_window_manager "$1"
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
    failure_shot="dialog-$screen-failure"
    show_wine_program ${bare:+"$bare"}
    mx=$fx my=$fy mw=$fw mh=$fh
    wx=$X wy=$Y
    click_choose_file
    dialog=$(wait_window '^Open$' 30)
    [ -n "$dialog" ] || fail "no open-file dialog on the $screen screen"
    settled_frame "$dialog" "$bare"
    picture_pause
    shot "dialog-$screen"
    echo "$screen: main window ${mw}x$mh at $mx,$my; dialog ${fw}x$fh at $fx,$fy" \
        "(bottom edge $((fy + fh)), right edge $((fx + fw)))"
    if [ "$fx" -lt 0 ] || [ "$fy" -lt 0 ] || [ $((fx + fw)) -gt "$sw" ] || [ $((fy + fh)) -gt "$sh" ]; then
        echo "FAIL: on the $screen screen the dialog reaches past the screen's edge" >&2
        failures=$((failures + 1))
    else
        # Centred across the screen, a third of the free height above it,
        # where that fits (no panel here: the work area is the screen); the
        # window manager's frame may differ from the one Windows measures
        # by a title bar's height.
        want_x=$(((sw - fw) / 2)) want_y=$(((sh - fh) / 3))
        if [ "$want_x" -ge 0 ] && [ "$want_y" -ge 0 ] && [ $((want_x + fw)) -le "$sw" ] &&
            [ $((want_y + fh)) -le "$sh" ]; then
            dx=$((fx - want_x)) dy=$((fy - want_y))
            if [ "${dx#-}" -gt 16 ] || [ "${dy#-}" -gt 16 ]; then
                echo "FAIL: on the $screen screen the dialog fits, but is off its place across the screen" \
                    "by $dx,$dy" >&2
                failures=$((failures + 1))
            fi
        fi
    fi
    xdotool key --window "$dialog" Escape 2>/dev/null || true
    kill "$app_pid" 2>/dev/null || true
    stop_screen
done
failure_shot=""
[ "$failures" -eq 0 ] || fail "$failures screen(s) failed"
echo "dialog on screen: every size passed"
