#!/usr/bin/env bash
# Under Wine or Proton the program also searches the Linux home through
# drive Z:, as the Linux program does. A Linux home of its own (HOME for
# wine, so Wine's WINEHOMEDIR names it) holds Steam, whose libraryfolders.vdf
# names a second library; there, a Proton prefix holds the game's save. The
# player presses Choose File, types the save's bare name and presses Fix:
# the save in the Proton prefix is the one fixed, so the dialog opened at
# its folder.
#   finder_wine_home_test.sh SESSION_DIR HOARDWRIGHT_EXE SHOT_DIR
set -euo pipefail

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
enter_wine_session "$1" "$2" "$3" 'finder-wine-home-*.png'
failure_shot=finder-wine-home-failure

home="$work/home"
library="$home/OtherLibrary"
saves="$library/steamapps/compatdata/2000/pfx/drive_c/GOG Games/Dark Omen/SAVEGAME"
mkdir -p "$home/.local/share/Steam/steamapps" "$saves"
cat >"$home/.local/share/Steam/steamapps/libraryfolders.vdf" <<VDF
"libraryfolders"
{
	"0"
	{
		"path"		"$home/.local/share/Steam"
	}
	"1"
	{
		"path"		"$library"
		"apps"
		{
			"2000"		"0"
		}
	}
}
VDF
head -c 8192 /dev/urandom >"$saves/DARKOMEN.SAV"
# Lutris' games folder moved to "another disk" and linked from the home, as
# players do with a memory card: the place is the link's real folder, as on
# Linux.
linked="$work/disk/Games/dark-omen/drive_c/GOG Games/Dark Omen/SAVEGAME"
mkdir -p "$linked"
ln -s "$work/disk/Games" "$home/Games"
head -c 8192 /dev/urandom >"$linked/DARKOMEN.SAV"
touch -d '1 day ago' "$linked/DARKOMEN.SAV"
# The same game's older save in the Proton prefix's neighbour: not chosen.
older="$library/steamapps/compatdata/2001/pfx/drive_c/GOG Games/Dark Omen/SAVEGAME"
mkdir -p "$older"
head -c 8192 /dev/urandom >"$older/DARKOMEN.SAV"
touch -d '2 days ago' "$older/DARKOMEN.SAV"

gold() { gold_bytes "$1/DARKOMEN.SAV"; }
before_older=$(gold "$older")

# What Wine tells a Windows program about this home.
winehomedir=$(HOME=$home wine cmd /c 'echo %WINEHOMEDIR%' 2>/dev/null | tr -d '\r')
echo "WINEHOMEDIR under wine with HOME=$home: $winehomedir"

# shellcheck source=player_run.sh
. "$(dirname "$0")/player_run.sh"
play() {  # amount shot-name newest-save-folder
    player_run "$1" "finder-wine-home-$2" "$3" env HOME="$home"
}

before_linked=$(gold "$linked")
play 1234 other-library "$saves"
[ "$(gold "$saves")" = d204 ] || fail "the save in the other library's Proton prefix was not the one fixed (the dialog did not open at it)"
[ "$(gold "$older")" = "$before_older" ] || fail "the older save was changed"
[ "$(gold "$linked")" = "$before_linked" ] || fail "the linked games folder's older save was changed"

# The save in the linked games folder played last: the next run opens there.
touch "$linked/DARKOMEN.SAV"
play 4321 linked-games-folder "$linked"
[ "$(gold "$linked")" = e110 ] || fail "the save in the games folder reached through a link was not the one fixed"
[ "$(gold "$saves")" = d204 ] || fail "the other library's save was changed"

# Only Heroic's own record names the next game's folder: Heroic from
# Flathub installed it on the SD card (another disk, outside the home), as
# on a Steam Deck. It is played last: the next run opens there.
sdcard="$work/run/media/deck/SD/Heroic/Dark Omen"
mkdir -p "$sdcard/SAVEGAME" "$home/.var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store"
cat >"$home/.var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json" <<JSON
{"installed": [{"appName": "1207658869", "platform": "windows", "install_path": "$sdcard",
  "executable": "", "is_dlc": false, "version": "1.0"}]}
JSON
head -c 8192 /dev/urandom >"$sdcard/SAVEGAME/DARKOMEN.SAV"
before_heroic=$(gold "$sdcard/SAVEGAME")
play 2222 heroic-flatpak-sd-card "$sdcard/SAVEGAME"
[ "$(gold "$sdcard/SAVEGAME")" = ae08 ] ||
    fail "the save in the game folder only Heroic's installed.json names was not the one fixed (was $before_heroic)"
[ "$(gold "$linked")" = e110 ] || fail "the linked games folder's save was changed"

# Only a Lutris game file names the last one: a game folder on a disk of its
# own, run from there.
lutris_game="$work/mnt/games/Dark Omen"
mkdir -p "$lutris_game/SAVEGAME" "$home/.config/lutris/games"
cat >"$home/.config/lutris/games/warhammer-dark-omen-1700000000.yml" <<YML
game:
  exe: $lutris_game/DARKOMEN.EXE
  prefix: $home/Games/dark-omen
  working_dir: $lutris_game
system:
  env: {}
wine:
  version: lutris-GE-Proton8-26-x86_64
YML
head -c 8192 /dev/urandom >"$lutris_game/SAVEGAME/DARKOMEN.SAV"
play 3333 lutris-game-file "$lutris_game/SAVEGAME"
[ "$(gold "$lutris_game/SAVEGAME")" = 050d ] ||
    fail "the save in the game folder only Lutris' game file names was not the one fixed"
[ "$(gold "$sdcard/SAVEGAME")" = ae08 ] || fail "the Heroic game's save was changed"

# Only Lutris' database names the next one: a game folder on a disk of its
# own, in pga.db's games table as Lutris keeps it.
lutris_db_game="$work/disk2/Dark Omen"
mkdir -p "$lutris_db_game/SAVEGAME" "$home/.local/share/lutris"
python3 - "$home/.local/share/lutris/pga.db" "$lutris_db_game" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE games (id INTEGER PRIMARY KEY, name TEXT, slug TEXT, installer_slug TEXT, "
           "platform TEXT, runner TEXT, executable TEXT, directory TEXT, updated DATETIME, "
           "lastplayed INTEGER, installed INTEGER, installed_at INTEGER, configpath TEXT)")
db.execute("INSERT INTO games (name, slug, platform, runner, executable, directory, lastplayed, installed, "
           "installed_at, configpath) VALUES ('Warhammer: Dark Omen', 'warhammer-dark-omen', 'Windows', "
           "'wine', ?, ?, 1700000000, 1, 1700000000, 'warhammer-dark-omen-1700000000')",
           (sys.argv[2] + "/DARKOMEN.EXE", sys.argv[2]))
db.commit()
PY
head -c 8192 /dev/urandom >"$lutris_db_game/SAVEGAME/DARKOMEN.SAV"
play 4444 lutris-database "$lutris_db_game/SAVEGAME"
[ "$(gold "$lutris_db_game/SAVEGAME")" = 5c11 ] ||
    fail "the save in the game folder only Lutris' pga.db names was not the one fixed"
[ "$(gold "$lutris_game/SAVEGAME")" = 050d ] || fail "the Lutris game file's save was changed"

# Only Bottles' own settings name the next one: its bottles kept in a
# folder of the player's choosing (data.yml's custom_bottles_path).
custom_bottles="$work/ssd/Bottles"
bottle_saves="$custom_bottles/Omen/drive_c/GOG Games/Dark Omen/SAVEGAME"
mkdir -p "$bottle_saves" "$custom_bottles/Omen/dosdevices" "$home/.local/share/bottles"
touch "$custom_bottles/Omen/system.reg" "$custom_bottles/Omen/user.reg"
printf 'custom_bottles_path: %s\n' "$custom_bottles" >"$home/.local/share/bottles/data.yml"
head -c 8192 /dev/urandom >"$bottle_saves/DARKOMEN.SAV"
play 7777 bottles-custom-path "$bottle_saves"
[ "$(gold "$bottle_saves")" = 611e ] ||
    fail "the save in the bottle only Bottles' data.yml names was not the one fixed"
[ "$(gold "$lutris_db_game/SAVEGAME")" = 5c11 ] || fail "the Lutris database game's save was changed"

# No launcher names the next two; each is known by what it is. A prefix the
# player made by hand for the old 32-bit game (WINEARCH=win32
# WINEPREFIX=~/darkomen32), played last: the next run opens there.
named="$home/darkomen32"
mkdir -p "$named/drive_c/GOG Games/Dark Omen/SAVEGAME" "$named/dosdevices"
touch "$named/system.reg" "$named/user.reg"
head -c 8192 /dev/urandom >"$named/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV"
play 5555 named-prefix "$named/drive_c/GOG Games/Dark Omen/SAVEGAME"
[ "$(gold "$named/drive_c/GOG Games/Dark Omen/SAVEGAME")" = b315 ] ||
    fail "the save in the prefix the player named was not the one fixed"
[ "$(gold "$bottle_saves")" = 611e ] || fail "the bottle's save was changed"

# A copy of the game folder unpacked in Downloads and run from there.
unpacked="$home/Downloads/DarkOmen-GOG/Dark Omen"
mkdir -p "$unpacked/SAVEGAME"
head -c 4096 /dev/urandom >"$unpacked/DARKOMEN.EXE"
head -c 8192 /dev/urandom >"$unpacked/SAVEGAME/DARKOMEN.SAV"
play 6666 downloads-game-folder "$unpacked/SAVEGAME"
[ "$(gold "$unpacked/SAVEGAME")" = 0a1a ] ||
    fail "the save in the game folder in Downloads was not the one fixed"
[ "$(gold "$named/drive_c/GOG Games/Dark Omen/SAVEGAME")" = b315 ] || fail "the named prefix's save was changed"
echo "finder under Wine: the dialog opened at the newest save, found through Z:, the launchers' JSON, YAML and SQLite records and the folders' shapes, each time"
