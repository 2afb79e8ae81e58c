#!/usr/bin/env bash
# Starts the built program on a real X server (Xvfb) and uses it as a player
# would, with the mouse and keyboard through xdotool: the window's place and
# size, choosing a save by typing its path into the file dialog, stepping
# the gold with an arrow, Fix with its confirmation, and Exit.
# Usage: real_window_test.sh PROGRAM SHOT_DIR
set -euo pipefail

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"
# An empty home: afterwards it must hold nothing the program wrote.
start_linux_test "$@"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME

# A save folder as the game leaves it under Wine: upper-case names too.
saves="$work/saves"
mkdir "$saves"
head -c 4096 /dev/urandom >"$saves/darkomen.sav"
cp "$saves/darkomen.sav" "$saves/DARKOMEN.SAV"
# The game's program shares the saves' name and lies one folder up.
head -c 300000 /dev/urandom >"$work/DARKOMEN.EXE"
cp "$work/DARKOMEN.EXE" "$work/program.bin"
cp "$saves/darkomen.sav" "$saves/before.bin"

cd "$work"
show_program
echo "window at $X,$Y size ${WIDTH}x$HEIGHT"
[ "$WIDTH" = 396 ] && [ "$HEIGHT" = 183 ] || fail "window is ${WIDTH}x$HEIGHT, not 396x183"
[ "$X" = $(((1024 - 396) / 2)) ] && [ "$Y" = $(((768 - 183) / 2)) ] || fail "window not centred: $X,$Y"
shot window

# Choose File, then the path typed into the dialog and confirmed.
choose() {  # path [shot-name]
    open_dialog
    if [ -n "${2:-}" ]; then picture_pause; shot "$2"; fi
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 5 "$1"
    xdotool key Return
    wait_until 10 "the dialog to close after Return" not_shown '^Open$'
}
choose "$saves/darkomen.sav" dialog

# Type an amount into the gold field, then one click on the up arrow. With
# no window manager, the click on the field gives the keyboard back to the
# main window.
click_gold_field
wait_until 10 "the main window to have the keyboard after a click" has_focus "$win"
xdotool key ctrl+a
xdotool type --delay 20 "1500"
click $((32 + 81 - 9)) $((144 + 6))
picture_pause
shot amount

# Clicks Fix, waits for the box with the given title, keeps a picture of it
# and dismisses it with Enter (its OK button).
fix_expecting() {  # title shot-name
    click_fix
    local box
    box=$(wait_window "^$1\$")
    [ -n "$box" ] || { shot "no_$2"; fail "no box titled '$1' appeared"; }
    picture_pause
    shot "$2"
    answer_box "$box" "$1"
}

# Fix, and the confirmation.
fix_expecting Fixed fixed

# 2500: the amount typed and one step up.
expect_only_gold "$saves/darkomen.sav" "$saves/before.bin" c409

# A save marked read-only is refused with a box that says so, never "Fixed".
chmod 444 "$saves/darkomen.sav"
cp "$saves/darkomen.sav" "$saves/fixed.bin"
fix_expecting "Not fixed" not_fixed
cmp -s "$saves/darkomen.sav" "$saves/fixed.bin" || fail "the read-only save was changed"
chmod 644 "$saves/darkomen.sav"

# The game's program, chosen by mistake, is refused and left as it was.
choose "$work/DARKOMEN.EXE"
fix_expecting "Not fixed" game_program_refused
cmp -s "$work/DARKOMEN.EXE" "$work/program.bin" || fail "Fix wrote into the game's program"

# The dialog lists the upper-case save beside the one chosen.
open_dialog
picture_pause
shot dialog_listing
xdotool key Escape
wait_until 10 "the dialog to close after Escape" not_shown '^Open$'

exit_with_code_0

# The program keeps no settings of its own. What is left is the dialog's own
# memory of its last folder and recent files, which belongs to the toolkit.
left=$(cd "$HOME" && find . -type f ! -name QtProject.conf ! -name recently-used.xbel)
[ -z "$left" ] || fail "the program wrote into the home folder: $left"
echo "1 passed, 0 failed"
