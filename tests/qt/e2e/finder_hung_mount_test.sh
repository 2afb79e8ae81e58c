#!/usr/bin/env bash
# A network mount in the home that never answers (a FUSE mirror whose every
# call sleeps for ten minutes, tests/support/slowfs.py) beside a prefix the
# player made by hand (~/omen32, the newest save) and ~/.wine (an older
# one). As a player would: Choose File opens at the newest save; the player
# looks into the home (whose listing touches the mount: the dialog's file
# list is then caught in it), comes back to the save's place in the side
# bar, types the bare name and presses Return. The dialog closes, Fix
# writes ~/omen32's save, and Exit takes the window away at once.
# Usage: finder_hung_mount_test.sh PROGRAM SHOT_DIR
# Exits 77 (skipped) where FUSE cannot be used.
set -euo pipefail

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"

start_linux_test "$@"
failure_shot=hung_mount_failure
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
wine_saves="$HOME/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME"
own_saves="$HOME/omen32/drive_c/Games/Dark Omen/SAVEGAME"
mkdir -p "$wine_saves" "$own_saves" "$HOME/omen32/dosdevices" "$work/nas-source/Music"
touch "$HOME/omen32/system.reg"
head -c 4096 /dev/urandom >"$wine_saves/DARKOMEN.SAV"
touch -d '2 days ago' "$wine_saves/DARKOMEN.SAV"
head -c 4096 /dev/urandom >"$own_saves/DARKOMEN.SAV"
before_wine=$(gold_bytes "$wine_saves/DARKOMEN.SAV")

mount_slowfs "$work/nas-source" "$HOME/nas" 600

cd "$work"
# LeakSanitizer's check at exit stops every thread, and one is caught in the
# mount for ten minutes; the other tests keep the leak check.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"; fi
show_program
# Choose File once the search has found ~/omen32's save: the dialog opens
# there.
wait_until 60 "Choose File to open the dialog at ~/omen32's save" dialog_opens_in "$own_saves"
picture_pause
shot hung_mount_dialog
eval "$(xdotool getwindowgeometry --shell "$dialog")"
dx=$X dy=$Y
# The side bar: the computer, the home, then the save places, newest first.
# The home's listing looks at the mount and is caught there: the dialog
# goes on.
xdotool mousemove $((dx + 60)) $((dy + 80)) click 1
wait_until 15 "the dialog to go to the home" watches_folder "$app_pid" "$HOME"
picture_pause
shot hung_mount_home
xdotool mousemove $((dx + 100)) $((dy + 106)) click 1
wait_until 15 "the dialog to come back to ~/omen32's save" watches_folder "$app_pid" "$own_saves"
# The name box, at the dialog's foot.
xdotool mousemove $((dx + 388)) $((dy + 358)) click 1
xdotool type --delay 20 "DARKOMEN.SAV"
xdotool key Return
wait_until 5 "the dialog to close after Return" not_shown '^Open$'
# No window manager here gives the keyboard back to the main window once the
# clicked dialog has gone, as a desktop's does.
xdotool windowfocus "$win" 2>/dev/null || true
click_gold_field
wait_until 10 "the main window to have the keyboard" has_focus "$win"
xdotool key ctrl+a
xdotool type --delay 20 "4660"
click_fix
box=$(wait_window '^Fixed$')
[ -n "$box" ] || fail "no box titled 'Fixed' appeared: the window no longer answers"
answer_box "$box" Fixed
[ "$(gold_bytes "$own_saves/DARKOMEN.SAV")" = 3412 ] ||
    fail "the save in ~/omen32 was not the one fixed: the dialog did not open at the newest save"
[ "$(gold_bytes "$wine_saves/DARKOMEN.SAV")" = "$before_wine" ] || fail "the older save in ~/.wine was changed"

click_exit
start=${EPOCHREALTIME/./}
for _ in $(seq 40); do
    xdotool search --onlyvisible --name '^Hoardwright$' >/dev/null 2>&1 || break
    sleep 0.05
done
xdotool search --onlyvisible --name '^Hoardwright$' >/dev/null 2>&1 && fail "the window was still up 2 s after Exit"
echo "window closed $(((${EPOCHREALTIME/./} - start) / 1000)) ms after Exit"
echo "1 passed, 0 failed"
