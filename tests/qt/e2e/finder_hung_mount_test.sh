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
# shellcheck disable=SC2034  # click_pause: read by click()
click_pause=0
sleep 2
click_choose_file
dialog=$(wait_window '^Open$' 5)
[ -n "$dialog" ] || fail "no dialog within 5 s of Choose File"
sleep 1
shot hung_mount_dialog
eval "$(xdotool getwindowgeometry --shell "$dialog")"
dx=$X dy=$Y
# The side bar: the computer, the home, then the save places, newest first.
xdotool mousemove $((dx + 60)) $((dy + 80)) click 1
sleep 2
shot hung_mount_home
xdotool mousemove $((dx + 100)) $((dy + 106)) click 1
sleep 1
# The name box, at the dialog's foot.
xdotool mousemove $((dx + 388)) $((dy + 358)) click 1
sleep 0.3
xdotool type --delay 20 "DARKOMEN.SAV"
xdotool key Return
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 && fail "the dialog was still up 5 s after Return"
# No window manager here gives the keyboard back to the main window once the
# clicked dialog has gone, as a desktop's does.
xdotool windowfocus "$win" 2>/dev/null || true
click_gold_field
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "4660"
click_fix
[ -n "$(wait_window '^Fixed$')" ] || fail "no box titled 'Fixed' appeared: the window no longer answers"
xdotool key Return
sleep 0.5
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
