#!/usr/bin/env bash
# The save search meets a stalled network share: a Steam library on a FUSE
# mirror that sleeps in every call (tests/support/slowfs.py). Used as a
# player would, once the search is stuck in the share: Choose File must open
# at once in the local save's folder (the bare name DARKOMEN.SAV resolves
# there and Fix writes it), and Exit must close the window at once and end
# the program cleanly, whatever the search is stuck in.
# Usage: finder_stall_test.sh PROGRAM SHOT_DIR
# Exits 77 (skipped) where FUSE cannot be used.
set -euo pipefail

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"

start_linux_test "$@"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
wine_saves="$HOME/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME"
share_saves="$work/share-source/SteamLibrary/steamapps/common/Dark Omen/SAVEGAME"
mkdir -p "$wine_saves" "$share_saves" "$HOME/.local/share/Steam/steamapps"
head -c 4096 /dev/urandom >"$wine_saves/DARKOMEN.SAV"
# Newer, but behind the stalled share: never reached.
head -c 4096 /dev/urandom >"$share_saves/DARKOMEN.SAV"
touch -d '2024-01-01 12:00' "$wine_saves/DARKOMEN.SAV"
cat >"$HOME/.local/share/Steam/steamapps/libraryfolders.vdf" <<VDF
"libraryfolders"
{
	"0" { "path" "$HOME/.local/share/Steam" }
	"1" { "path" "$HOME/share/SteamLibrary" }
}
VDF

# Every call into the share sleeps this long.
delay=20
mount_slowfs "$work/share-source" "$HOME/share" "$delay"

cd "$work"
# In the sanitizer build, LeakSanitizer stops every thread at exit to look
# for leaks, and waits on each search thread held in the share's kernel call
# in turn: the program would then end only long after Exit. The leak check
# is left to the other tests here; every other check stays on.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"; fi
show_program

# The search reaches the share (each call there takes $delay s) and is
# stuck there.
wait_until 30 "the search to reach the stalled share" caught_in_fuse "$app_pid"
click_choose_file
start=$(date +%s%N)
dialog=$(wait_window '^Open$' 5)
took=$((($(date +%s%N) - start) / 1000000))
[ -n "$dialog" ] || { shot stall_no_dialog; fail "no dialog within 5 s of Choose File"; }
echo "dialog after ${took} ms"
wait_until 10 "the dialog to have the keyboard" has_focus "$dialog"
wait_until 10 "the dialog to show the local save's folder" watches_folder "$app_pid" "$wine_saves"
picture_pause
shot stall_dialog
xdotool type --delay 20 "DARKOMEN.SAV"
xdotool key Return
wait_until 10 "the dialog to close after Return" not_shown '^Open$'
# With no window manager, the click on the field gives the keyboard back
# to the main window.
click_gold_field
wait_until 10 "the main window to have the keyboard after a click" has_focus "$win"
xdotool key ctrl+a
xdotool type --delay 20 "4660"
click_fix
box=$(wait_window '^Fixed$')
[ -n "$box" ] || { shot stall_no_fixed; fail "no box titled 'Fixed' appeared"; }
answer_box "$box" Fixed
gold=$(od -An -tx1 -j652 -N2 "$wine_saves/DARKOMEN.SAV" | tr -d ' \n')
[ "$gold" = "3412" ] || fail "the local save's gold bytes are $gold: the dialog did not open at the local save"

# Exit: the window goes at once, although search threads sit in the share.
click_exit
start=$(date +%s%N)
for _ in $(seq 40); do
    xdotool search --onlyvisible --name '^Hoardwright$' >/dev/null 2>&1 || break
    sleep 0.05
done
took=$((($(date +%s%N) - start) / 1000000))
xdotool search --onlyvisible --name '^Hoardwright$' >/dev/null 2>&1 && fail "the window was still up 2 s after Exit"
echo "window closed ${took} ms after Exit"
# A thread asleep in the share's kernel call holds the process only until
# that call returns: it must then end, cleanly.
for _ in $(seq $((delay * 20 + 200))); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Exit"
set +e
wait "$app_pid"
code=$?
set -e
[ "$code" = 0 ] || { cat "$work/app.log" >&2; fail "exit code $code"; }
echo "ended $((($(date +%s%N) - start) / 1000000)) ms after Exit"
echo "1 passed, 0 failed"
