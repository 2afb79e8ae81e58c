#!/usr/bin/env bash
# Starts the built program on a real X server (Xvfb) with a throwaway home
# that holds DarkOmen saves in a Wine prefix and, newer, in a Proton prefix,
# and uses it as a player would: Choose File, type only the bare name
# DARKOMEN.SAV and Enter, so the dialog resolves it in the folder it opened
# in; then Fix, which must change that save and no other. Then twice more,
# each time with a newer save where no launcher names it: a prefix the
# player named, and a game folder unpacked in Downloads.
# Usage: finder_window_test.sh PROGRAM SHOT_DIR
set -euo pipefail

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"
start_linux_test "$@"

# The player's home, as Wine and Steam leave it.
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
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

# One run of the program as a player makes it, once the search has found
# the newest save (in FOLDER): Choose File, the bare name, an amount, Fix,
# Exit. The dialog must have opened in the newest save's folder, the only
# one whose save changes.
play() {  # amount shot-prefix folder
    show_program
    wait_until 60 "Choose File to open the dialog in $3" dialog_opens_in "$3"
    picture_pause
    shot "${2}_dialog"

    # The name box has the keyboard; the bare name is resolved in the
    # folder the dialog shows.
    wait_until 10 "the dialog to have the keyboard" has_focus "$dialog"
    xdotool type --delay 20 "DARKOMEN.SAV"
    xdotool key Return
    wait_until 10 "the dialog to close after Return" not_shown '^Open$'
    shot "${2}_chosen"

    # With no window manager, the click on the field gives the keyboard back
    # to the main window.
    click_gold_field
    wait_until 10 "the main window to have the keyboard after a click" has_focus "$win"
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    click_fix
    local box
    box=$(wait_window '^Fixed$')
    [ -n "$box" ] || { shot "${2}_no_fixed"; fail "no box titled 'Fixed' appeared"; }
    picture_pause
    shot "${2}_fixed"
    answer_box "$box" Fixed
    exit_with_code_0
}

# 4660 is 0x1234: bytes 34 12.
play 4660 finder "$proton_saves"
# The newest save's gold is 4660.
expect_only_gold "$proton_saves/DARKOMEN.SAV" "$work/proton_before.bin" 3412
cmp -s "$wine_saves/DARKOMEN.SAV" "$work/wine_before.bin" || fail "the older save in the Wine prefix was changed"
# Nothing else in the prefixes changed, and nothing appeared there.
changed=$(find "$HOME/.wine" "$HOME/.local/share/Steam" -newer "$work/set_up" -print)
[ "$changed" = "$proton_saves/DARKOMEN.SAV" ] || fail "changed beside the save: $changed"

# No launcher names the next two; each is known by what it is. A prefix the
# player made by hand for the old 32-bit game (WINEARCH=win32
# WINEPREFIX=~/darkomen32), its save the newest: the next run opens there.
named="$HOME/darkomen32/drive_c/GOG Games/Dark Omen/SAVEGAME"
mkdir -p "$named" "$HOME/darkomen32/dosdevices"
touch "$HOME/darkomen32/system.reg" "$HOME/darkomen32/user.reg"
head -c 4096 /dev/urandom >"$named/DARKOMEN.SAV"
cp -p "$named/DARKOMEN.SAV" "$work/named_before.bin"
cp -p "$proton_saves/DARKOMEN.SAV" "$work/proton_before.bin"
# 5555 is 0x15b3.
play 5555 named_prefix "$named"
expect_only_gold "$named/DARKOMEN.SAV" "$work/named_before.bin" b315
cmp -s "$proton_saves/DARKOMEN.SAV" "$work/proton_before.bin" || fail "the Proton prefix's save was changed"

# A copy of the game folder unpacked in Downloads and run from there.
unpacked="$HOME/Downloads/DarkOmen-GOG/Dark Omen"
mkdir -p "$unpacked/SAVEGAME"
head -c 4096 /dev/urandom >"$unpacked/DARKOMEN.EXE"
head -c 4096 /dev/urandom >"$unpacked/SAVEGAME/DARKOMEN.SAV"
cp -p "$unpacked/SAVEGAME/DARKOMEN.SAV" "$work/unpacked_before.bin"
cp -p "$named/DARKOMEN.SAV" "$work/named_before.bin"
# 6666 is 0x1a0a.
play 6666 downloads_game_folder "$unpacked/SAVEGAME"
expect_only_gold "$unpacked/SAVEGAME/DARKOMEN.SAV" "$work/unpacked_before.bin" 0a1a
cmp -s "$named/DARKOMEN.SAV" "$work/named_before.bin" || fail "the named prefix's save was changed"
echo "1 passed, 0 failed"
