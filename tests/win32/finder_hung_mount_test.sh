#!/usr/bin/env bash
# Under Wine, a network mount in the Linux home that never answers (a FUSE
# mirror whose every call sleeps for ten minutes, tests/support/slowfs.py):
# Wine lists a folder under one lock of the process and looks at each entry
# while holding it, so a search that lists the home in the program's own
# process would hold that lock for good, and with it the Open dialog and the
# window. Beside the mount, a prefix the player made by hand (~/omen32)
# holds the newest save, and ~/.wine an older one. As players would: Choose
# File while the search is caught in the mount opens the dialog at once,
# and Exit ends the process within five seconds; a player who waits until
# the search has found ~/omen32's save (the home's listing, given up on, is
# asked again a first letter at a time around the hung name) finds the
# dialog there, and the bare name, an amount and Fix write that save.
#   finder_hung_mount_test.sh SESSION_DIR HOARDWRIGHT_EXE SHOT_DIR
# Exits 77 (skipped) where FUSE cannot be used.
set -euo pipefail

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
enter_wine_session "$1" "$2" "$3" 'finder-hung-mount-*.png'
failure_shot=finder-hung-mount-failure

home="$work/home"
saves="$home/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME"
own_saves="$home/omen32/drive_c/Games/Dark Omen/SAVEGAME"
mkdir -p "$saves" "$own_saves" "$home/omen32/dosdevices" "$work/nas-source/Music" "$home/Documents"
touch "$home/omen32/system.reg"
head -c 8192 /dev/urandom >"$saves/DARKOMEN.SAV"
touch -d '1 hour ago' "$saves/DARKOMEN.SAV"
head -c 8192 /dev/urandom >"$own_saves/DARKOMEN.SAV"
before_wine=$(gold_bytes "$saves/DARKOMEN.SAV")

mount_slowfs "$work/nas-source" "$home/nas" 600

# Exit ends the process within five seconds, whatever its search is caught in.
exit_and_end() {
    click_exit
    local start=${EPOCHREALTIME/./}
    wait_until 5 "the program to end after Exit" process_gone "$app_pid"
    echo "the program ended $(((${EPOCHREALTIME/./} - start) / 1000)) ms after Exit"
}

# A player quick to Choose File, while the search is caught in the mount:
# the dialog opens at once, at whatever the search has found by then; the
# player cancels and exits.
show_wine_program env HOME="$home"
wait_until 60 "the search to reach the mount" wine_caught_in_fuse
click_choose_file
start=${EPOCHREALTIME/./}
dialog=$(wait_window '^Open$' 30)
took=$(((${EPOCHREALTIME/./} - start) / 1000))
[ -n "$dialog" ] || fail "Choose File opened no dialog within 30 s"
echo "the dialog appeared ${took} ms after Choose File"
# Within a second on a quiet machine (0.6 s measured); three allowed to a
# machine the test run loads. Caught by the mount, it never came.
[ "$took" -le 3000 ] || fail "the dialog took ${took} ms to appear"
picture_pause
shot finder-hung-mount-quick
wait_until 10 "the dialog to have the keyboard" has_focus "$dialog"
xdotool key Escape
wait_until 10 "the dialog to close after Escape" window_closed "$dialog"
exit_and_end

# A player who reads the window until the search has found ~/omen32's
# save (the home's listing, given up on, asked again by parts): the dialog
# opens there, and Fix writes it.
watch_listings "$own_saves" "$work/own-saves-listed.log"
show_wine_program env HOME="$home"
wait_until 60 "the search to list ~/omen32's save folder" listed_more_than "$work/own-saves-listed.log" 0
wait_until 120 "Choose File to open the dialog at ~/omen32's save" \
    wine_dialog_opens_in "$own_saves" "$work/own-saves-listed.log"
picture_pause
shot finder-hung-mount-dialog
wait_until 10 "the dialog to have the keyboard" has_focus "$dialog"
xdotool type --delay 10 "DARKOMEN.SAV"
xdotool key Return
wait_until 15 "the dialog to close after Return" window_closed "$dialog"
wait_until 10 "the main window to have the keyboard back" has_focus "$win"
xdotool key Tab
xdotool type --delay 30 "4660"
click_fix
box=$(wait_window '^(Fixed|Not fixed)$' 15)
[ -n "$box" ] || fail "no box after Fix"
[ "$(xdotool getwindowname "$box")" = Fixed ] || { shot finder-hung-mount-box; fail "Fix did not fix"; }
answer_box "$box" Fixed
[ "$(gold_bytes "$own_saves/DARKOMEN.SAV")" = 3412 ] ||
    fail "the save in ~/omen32 was not the one fixed: the dialog did not open at the newest save"
[ "$(gold_bytes "$saves/DARKOMEN.SAV")" = "$before_wine" ] || fail "the older save in ~/.wine was changed"
exit_and_end
echo "PASS"
