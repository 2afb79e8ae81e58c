#!/usr/bin/env bash
# Starts the built program on a real X server (Xvfb) with a throwaway home
# that holds DarkOmen saves in a Wine prefix and, newer, in a Proton prefix,
# and uses it as a player would: Choose File, type only the bare name
# DARKOMEN.SAV and Enter, so the dialog resolves it in the folder it opened
# in; then Fix, which must change that save and no other.
# Usage: finder_window_test.sh PROGRAM SHOT_DIR
set -euo pipefail

program=$1
shots=$2
mkdir -p "$shots"
# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"

start_xvfb

# The player's home, as Wine and Steam leave it.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME"
wine_saves="$HOME/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME"
proton_saves="$HOME/.local/share/Steam/steamapps/compatdata/2000/pfx/drive_c/GOG Games/Dark Omen/SAVEGAME"
mkdir -p "$wine_saves" "$proton_saves" "$HOME/.wine/dosdevices" "$HOME/.steam"
ln -s / "$HOME/.wine/dosdevices/z:"
ln -s ../drive_c "$HOME/.wine/dosdevices/c:"
ln -s "$HOME/.local/share/Steam" "$HOME/.steam/steam"
head -c 4096 /dev/urandom >"$wine_saves/DARKOMEN.SAV"
head -c 4096 /dev/urandom >"$proton_saves/DARKOMEN.SAV"
touch -d '2024-01-01 12:00' "$wine_saves/DARKOMEN.SAV"
touch -d '2024-03-01 12:00' "$proton_saves/DARKOMEN.SAV"
cp -p "$wine_saves/DARKOMEN.SAV" "$work/wine_before.bin"
cp -p "$proton_saves/DARKOMEN.SAV" "$work/proton_before.bin"
touch "$work/set_up"

# Started elsewhere, so that the dialog's usual folder is not a save folder.
cd "$work"
show_program
click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; sleep 0.3; }

# Choose File: the dialog opens in the newest save's folder with an empty
# name box; the bare name is resolved there.
click $((32 + 37)) $((96 + 12))
[ -n "$(wait_window '.')" ] || fail "no dialog appeared"
sleep 1.5
shot finder_dialog
xdotool type --delay 20 "DARKOMEN.SAV"
xdotool key Return
sleep 1
shot finder_chosen

# 4660 is 0x1234: bytes 34 12.
click $((32 + 30)) $((144 + 11))
xdotool key ctrl+a
xdotool type --delay 20 "4660"
click $((200 + 37)) $((144 + 12))
[ -n "$(wait_window '^Fixed$')" ] || { shot finder_no_fixed; fail "no box titled 'Fixed' appeared"; }
sleep 0.5
shot finder_fixed
xdotool key Return
sleep 0.5

gold=$(od -An -tx1 -j652 -N2 "$proton_saves/DARKOMEN.SAV" | tr -d ' \n')
[ "$gold" = "3412" ] || fail "gold bytes of the newest save are $gold, expected 3412 (4660)"
cmp -s <(head -c 652 "$proton_saves/DARKOMEN.SAV") <(head -c 652 "$work/proton_before.bin") \
    || fail "bytes before the field changed"
cmp -s <(tail -c +655 "$proton_saves/DARKOMEN.SAV") <(tail -c +655 "$work/proton_before.bin") \
    || fail "bytes after the field changed"
cmp -s "$wine_saves/DARKOMEN.SAV" "$work/wine_before.bin" || fail "the older save in the Wine prefix was changed"
# Nothing else in the prefixes changed, and nothing appeared there.
changed=$(find "$HOME/.wine" "$HOME/.local/share/Steam" -newer "$work/set_up" -print)
[ "$changed" = "$proton_saves/DARKOMEN.SAV" ] || fail "changed beside the save: $changed"

click $((296 + 37)) $((144 + 12))
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$app_pid" 2>/dev/null; then fail "Exit did not end the program"; fi
set +e
wait "$app_pid"
code=$?
set -e
[ "$code" = 0 ] || fail "exit code $code"
echo "1 passed, 0 failed"
