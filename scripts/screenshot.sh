#!/usr/bin/env bash
# Makes the picture of the window that the README and the AppStream data
# show, from the program as it is now: a save chosen where a player keeps
# it (/home/player/Games/Dark Omen/SAVEGAME/DARKOMEN.SAV) and 20000 gold
# typed, in a private X server.
#   scripts/screenshot.sh [PROGRAM [PICTURE]]
# PROGRAM defaults to build/hoardwright, PICTURE to docs/screenshot.png.
# The home folder is a throwaway one mounted at /home/player in a mount
# namespace of the script's own (unshare), so no test path shows in the
# picture and the real /home is never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/hoardwright}")
picture=$(realpath -m "${2:-$root/docs/screenshot.png}")
[ -x "$program" ] || { echo "screenshot: no program at $program (build it first)" >&2; exit 1; }

if [ -z "${HOARDWRIGHT_SCREENSHOT_NS:-}" ]; then
    if ! unshare --mount --map-root-user true 2>/dev/null; then
        echo "screenshot: cannot make a mount namespace (unshare --mount --map-root-user)" >&2
        exit 77
    fi
    HOARDWRIGHT_SCREENSHOT_NS=1 exec unshare --mount --map-root-user "$0" "$program" "$picture"
fi

# shellcheck source=../tests/support/e2e.sh disable=SC2154  # work: set by e2e.sh
. "$root/tests/support/e2e.sh"
mount -t tmpfs -o mode=755 hoardwright-home /home
export HOME=/home/player
saves="$HOME/Games/Dark Omen/SAVEGAME"
mkdir -p "$saves"
head -c 20480 /dev/zero >"$saves/DARKOMEN.SAV"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
start_xvfb

cd "$HOME"
show_program
click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; sleep 0.3; }

# Choose File, the save's path typed into the dialog's name box.
click $((32 + 37)) $((96 + 12))
[ -n "$(wait_window '^Open$')" ] || fail "the file dialog never appeared"
sleep 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$saves/DARKOMEN.SAV"
xdotool key Return
sleep 1

# The amount, then Tab: the field keeps it and Fix has the focus, as just
# before a player presses it.
click $((32 + 30)) $((144 + 11))
xdotool key ctrl+a
xdotool type --delay 20 "20000"
xdotool key Tab
sleep 0.5

mkdir -p "$(dirname "$picture")"
# Without metadata (dates) in the file, so that the same window gives the
# same bytes.
import -window "$win" -strip "$picture"
xdotool key --window "$win" alt+F4 2>/dev/null || true
echo "screenshot: $picture"
