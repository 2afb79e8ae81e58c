#!/usr/bin/env bash
# Exit while the save search is busy reading launchers' records: a hundred
# and twenty Lutris game files, each just under the size the search reads
# (all of them within its 8 MiB for one folder), which take the search
# thread seconds to parse. The window must go at once and the program must end at
# once and cleanly (exit code 0, nothing on stderr about an abort), without
# waiting for the parses and without tearing down what they use.
# Usage: finder_exit_test.sh PROGRAM SHOT_DIR
set -euo pipefail

# shellcheck source=../../support/e2e.sh
. "$(dirname "$0")/../../support/e2e.sh"
start_linux_test "$@"

export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
games="$XDG_CONFIG_HOME/lutris/games"
mkdir -p "$games" "$HOME/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME"
head -c 4096 /dev/urandom >"$HOME/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV"
# A legal game file, just under the size the search reads, slow to parse:
# flow sequences by the ten thousand.
/usr/bin/python3 - "$games" <<'PY'
import sys
text = "game:\n  prefix: /nowhere\nsystem:\n  list:\n"
line = "  - [a, b, c, d, e, f, g, h, i, j, k, l]\n"
text += line * ((64 * 1024 - len(text)) // len(line))
for n in range(120):
    with open(f"{sys.argv[1]}/game-{n:02}.yml", "w") as f:
        f.write(text)
PY

cd "$work"
show_program

# The search thread is parsing game files once it has used a fifth of a
# second of CPU (the files take it seconds in all). It runs at the lowest
# priority, so on a busy machine that may take a while: wait for it.
cpu=0
for _ in $(seq 150); do
    cpu=$(awk '{print $14 + $15}' "/proc/$app_pid/stat")
    [ "$cpu" -gt 20 ] && break
    sleep 0.1
done
[ "$cpu" -gt 20 ] || fail "the search was not busy parsing (${cpu} ticks of CPU in 15 s)"
shot exit_busy
click_exit
start=$(date +%s%N)
for _ in $(seq 60); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
took=$((($(date +%s%N) - start) / 1000000))
kill -0 "$app_pid" 2>/dev/null && { shot exit_still_running; fail "the program still ran 3 s after Exit"; }
set +e
wait "$app_pid"
code=$?
set -e
[ "$code" = 0 ] || { cat "$work/app.log" >&2; fail "exit code $code"; }
if grep -Eiq "terminate|abort|segmentation|ThreadSanitizer|AddressSanitizer" "$work/app.log"; then
    cat "$work/app.log" >&2
    fail "the program did not end cleanly"
fi
echo "ended ${took} ms after Exit"
echo "1 passed, 0 failed"
