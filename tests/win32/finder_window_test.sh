#!/usr/bin/env bash
# Choose File opens where the newest save is, on Windows: two GOG games
# registered with `wine reg add` as GOG's installer does, one in the
# registry's 32-bit view and one in its 64-bit view, each with a save in
# its SAVEGAME folder. The player presses Choose File once the search has
# found the newest save, types its bare name and presses Fix: the newest
# save is the one fixed. Then the other save is played last, and the next
# run opens at it.
#   finder_window_test.sh SESSION_DIR HOARDWRIGHT_EXE SHOT_DIR
set -euo pipefail

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
enter_wine_session "$1" "$2" "$3" 'finder-*.png'
failure_shot=finder-failure

tag=$$
key32="HKLM\\Software\\GOG.com\\Games\\1207658$tag"
key64="HKLM\\Software\\GOG.com\\Games\\2207658$tag"
game32="C:\\Hoardwright Test $tag\\Dark Omen"
game64="C:\\Hoardwright Test $tag\\GOG\\Warhammer Dark Omen"
unix32=$(winepath -u "$game32")
unix64=$(winepath -u "$game64")
undo() {
    wine reg delete "$key32" /f /reg:32 >/dev/null 2>&1 || true
    wine reg delete "$key64" /f /reg:64 >/dev/null 2>&1 || true
    rm -rf "$(dirname "$unix32")"
    cleanup
}
trap undo EXIT

for dir in "$unix32" "$unix64"; do
    mkdir -p "$dir/SAVEGAME"
    head -c 8192 /dev/urandom >"$dir/SAVEGAME/DARKOMEN.SAV"
    # The game's own program beside the saves' folder is never a save.
    head -c 4096 /dev/urandom >"$dir/DARKOMEN.EXE"
done
wine reg add "$key32" /v path /t REG_SZ /d "$game32" /f /reg:32 >/dev/null 2>&1 || fail "wine reg add (32-bit view)"
wine reg add "$key64" /v path /t REG_SZ /d "$game64" /f /reg:64 >/dev/null 2>&1 || fail "wine reg add (64-bit view)"

gold() { gold_bytes "$1/SAVEGAME/DARKOMEN.SAV"; }

# shellcheck source=player_run.sh
. "$(dirname "$0")/player_run.sh"
play() {  # amount shot-name newest-save-folder
    player_run "$1" "finder-$2" "$3"
}

touch -d '3 days ago' "$unix32/SAVEGAME/DARKOMEN.SAV"
touch -d '1 hour ago' "$unix64/SAVEGAME/DARKOMEN.SAV"
before32=$(gold "$unix32")
play 1234 newest-in-64-bit-view "$unix64/SAVEGAME"
[ "$(gold "$unix64")" = d204 ] || fail "the newest save (GOG entry in the 64-bit view) was not the one fixed"
[ "$(gold "$unix32")" = "$before32" ] || fail "the older save was changed"

touch "$unix32/SAVEGAME/DARKOMEN.SAV"
play 4321 newest-in-32-bit-view "$unix32/SAVEGAME"
[ "$(gold "$unix32")" = e110 ] || fail "the newest save (GOG entry in the 32-bit view) was not the one fixed"
[ "$(gold "$unix64")" = d204 ] || fail "the older save was changed"
echo "finder window: the dialog opened at the newest save both times"
