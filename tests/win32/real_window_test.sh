#!/usr/bin/env bash
# Starts hoardwright.exe under Wine on the test run's X server (with its
# window manager) and uses it as a player would, with the mouse and keyboard
# through xdotool: the window's size and place, choosing a save by typing
# its path into the system's file dialog, typing an amount and clicking an
# arrow, Fix with its confirmation, 70000 written as 65535, a save another
# program holds open refused with "Not fixed", a save with a VirtualStore
# copy (the one written last gets the gold), and Exit with exit code 0.
# Screenshots land in SHOT_DIR.
#   real_window_test.sh SESSION_DIR HOARDWRIGHT_EXE HOLDOPEN_EXE SHOT_DIR
set -euo pipefail

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
enter_wine_session "$1" "$2" "$4" '*.png'
holdopen=$(realpath "$3")
failure_shot=failure
wait_seconds=15
gold() { gold_bytes "$saves/DARKOMEN.SAV"; }

# A save folder as the game leaves it. (Names outside ASCII are left to
# savegame_win32_test: xdotool cannot type them reliably into Wine.)
saves="$work/Saves"
mkdir "$saves"
head -c 8192 /dev/urandom >"$saves/DARKOMEN.SAV"
cp "$saves/DARKOMEN.SAV" "$work/before.bin"
save_win=$(winepath -w "$saves/DARKOMEN.SAV")

cd "$work"
show_wine_program
echo "client area at $X,$Y size ${WIDTH}x$HEIGHT"
[ "$WIDTH" = 396 ] && [ "$HEIGHT" = 183 ] || fail "client area is ${WIDTH}x$HEIGHT, not 396x183"
# The frame is centred (the in-process test checks it to the pixel); here
# the client's centre must sit in the middle, lower by at most the window
# manager's title bar and Wine's caption.
dx=$((X + WIDTH / 2 - 512))
dy=$((Y + HEIGHT / 2 - 384))
[ ${dx#-} -le 4 ] && [ "$dy" -ge 0 ] && [ "$dy" -le 40 ] || fail "window not centred: client at $X,$Y"
shot window
# Both arrows of the gold field still show their black triangles (the
# system's edit once painted over them after a step).
arrows_drawn() {  # shot-name
    local x=$((wx + 32 + 81 - 2 - 15)) y=$((wy + 144 + 2)) half
    for half in 0 9; do
        dark=$(convert "$shots/$1.png" -crop "15x9+$x+$((y + half))" -colorspace gray -format '%[fx:minima]' info:)
        awk -v d="$dark" 'BEGIN { exit !(d < 0.2) }' || fail "an arrow of the gold field is not drawn ($1)"
    done
}

# Choose File, the path typed into the dialog (after a picture of it, where
# a name is given) and confirmed. The dialog starts at the save chosen
# before, its name in the box (Wine's dialog does not select it): the typed
# path replaces it.
choose() {  # windows-path [shot-name]
    click_choose_file
    local dialog
    dialog=$(wait_window '^Open$' 30)
    [ -n "$dialog" ] || fail "the open-file dialog did not appear"
    wait_until 10 "the dialog to have the keyboard" has_focus "$dialog"
    if [ -n "${2:-}" ]; then picture_pause; shot "$2"; fi
    xdotool key ctrl+a
    xdotool type --delay 10 "$1"
    xdotool key Return
    wait_until 15 "the dialog to close after Return" window_closed "$dialog"
    wait_until 10 "the main window to have the keyboard back" has_focus "$win"
}

choose "$save_win" dialog
shot chosen

# Tab into the gold field (which selects it), type an amount, then one click
# on the up arrow (right end of the field, upper half).
xdotool key Tab
xdotool type --delay 30 "1500"
click $((32 + 81 - 2 - 8)) $((144 + 2 + 4))
picture_pause
shot amount
arrows_drawn amount

# Presses Fix, waits for the box with the given title, keeps a picture of
# it and dismisses it with Enter.
expect_box() {  # title shot-name
    local box
    box=$(wait_window "^$1\$")
    [ -n "$box" ] || fail "no box titled '$1' appeared"
    picture_pause
    shot "$2"
    answer_box "$box" "$1"
    wait_until 10 "the main window to have the keyboard back" has_focus "$win"
}

click_fix
expect_box Fixed fixed
# 2500: the amount typed and one step up.
expect_only_gold "$saves/DARKOMEN.SAV" "$work/before.bin" c409

# 70000 typed, then Fix with the keyboard: the field's rule makes it 65535.
xdotool key Tab Tab Tab
xdotool type --delay 30 "70000"
xdotool key Tab Return
expect_box Fixed fixed_max
[ "$(gold)" = "ffff" ] || fail "gold bytes are $(gold), expected ffff (65535)"
shot field_max
arrows_drawn field_max

# Another Windows program holds the save open: "Not fixed", unchanged.
mkfifo "$work/release"
wine "$holdopen" read "$save_win" <"$work/release" >"$work/holder.log" 2>&1 &
holder_pid=$!
exec 4>"$work/release"
wait_until 30 "the helper to hold the save open" has_line "$work/holder.log" holding
cp "$saves/DARKOMEN.SAV" "$work/fixed.bin"
click_fix
expect_box "Not fixed" not_fixed_in_use
cmp -s "$saves/DARKOMEN.SAV" "$work/fixed.bin" || fail "the save held open was changed"
exec 4>&-
wait "$holder_pid" || true

# A save under a protected folder (ProgramData, one for 32- and 64-bit
# programs alike) with a VirtualStore copy, as Windows leaves one for a game
# run virtualized. Wine virtualizes nothing: of the two files, Fix writes the
# one written last and leaves the other alone.
game="$WINEPREFIX/drive_c/ProgramData/Dark Omen $$/SAVEGAME"
users=("$WINEPREFIX"/drive_c/users/*)
store=""
for user in "${users[@]}"; do [ "$(basename "$user")" != Public ] && store="$user/AppData/Local/VirtualStore/ProgramData/Dark Omen $$/SAVEGAME"; done
[ -n "$store" ] || fail "no user folder in the prefix"
mkdir -p "$game" "$store"
head -c 4096 /dev/urandom >"$game/DARKOMEN.SAV"
head -c 4096 /dev/urandom >"$store/DARKOMEN.SAV"
vs_gold() { od -An -tx1 -j652 -N2 "$1/DARKOMEN.SAV" | tr -d ' \n'; }
# A copy left from before, older than the save the game now writes.
touch -d '2020-01-01 12:00' "$store/DARKOMEN.SAV"
touch -d '2024-01-01 12:00' "$game/DARKOMEN.SAV"
cp "$store/DARKOMEN.SAV" "$work/stale_copy.bin"
choose 'C:\ProgramData\Dark Omen '"$$"'\SAVEGAME\DARKOMEN.SAV'
shot virtualstore_chosen
xdotool key Tab
xdotool type --delay 30 "1234"
click_fix
expect_box Fixed fixed_stale_copy
[ "$(vs_gold "$game")" = "d204" ] || fail "the save newer than its copy has gold bytes $(vs_gold "$game"), expected d204"
cmp -s "$store/DARKOMEN.SAV" "$work/stale_copy.bin" || fail "the stale VirtualStore copy was changed"

# The game wrote its copy last (it runs virtualized, this program as
# administrator): the copy gets the gold, the original is left alone.
# The game saves after the last Fix: the copy's time is later than the
# original's (the file system's clock moves in steps: touched until it is).
copy_touched_later() { touch "$store/DARKOMEN.SAV"; [ "$store/DARKOMEN.SAV" -nt "$game/DARKOMEN.SAV" ]; }
wait_until 10 "the copy to be written after the original" copy_touched_later
cp "$game/DARKOMEN.SAV" "$work/original.bin"
click_fix
expect_box Fixed fixed_newer_copy
shot virtualstore_copy_written
[ "$(vs_gold "$store")" = "d204" ] || fail "the newer copy has gold bytes $(vs_gold "$store"), expected d204"
cmp -s "$game/DARKOMEN.SAV" "$work/original.bin" || fail "the original older than its copy was changed"
rm -rf "$WINEPREFIX/drive_c/ProgramData/Dark Omen $$" "$(dirname "$store")"

# The game's program, chosen by mistake, is refused and left as it was.
head -c 300000 /dev/urandom >"$work/DARKOMEN.EXE"
cp "$work/DARKOMEN.EXE" "$work/program.bin"
choose "$(winepath -w "$work/DARKOMEN.EXE")"
click_fix
expect_box "Not fixed" game_program_refused
cmp -s "$work/DARKOMEN.EXE" "$work/program.bin" || fail "Fix wrote into the game's program"

# Exit ends the program with exit code 0.
exit_with_code_0 100
echo "real window: every step passed"
