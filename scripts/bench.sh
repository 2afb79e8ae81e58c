#!/usr/bin/env bash
# Measures what a player feels, each figure against its floor in the same run:
# start-up (exec to window mapped, and peak memory) against a bare Qt window
# with the same controls, and the save patch against the raw system calls.
# Also the save search, and Choose File's dialog against a bare QFileDialog.
#   scripts/bench.sh [RUNS]     (default 20 runs of each, after a warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}

scripts/deps.sh bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DHOARDWRIGHT_BUILD_TESTS=OFF \
    -DHOARDWRIGHT_BUILD_BENCH=ON >/dev/null
cmake --build build-bench >/dev/null

work=$(mktemp -d)
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

settle=300
app=build-bench/hoardwright
base=build-bench/bench/baseline_window
for _ in 1 2; do
    build-bench/bench/mapwait $settle $app >/dev/null
    build-bench/bench/mapwait $settle $base >/dev/null
done
for _ in $(seq "$runs"); do
    build-bench/bench/mapwait $settle $app >>"$work/app"
    build-bench/bench/mapwait $settle $base >>"$work/base"
done

stats() {  # column file -> "median min max"
    cut -d' ' -f"$1" "$2" | sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.2f %.2f %.2f", m, v[1], v[NR]}'
}
read -r am amin amax <<<"$(stats 1 "$work/app")"
read -r bm bmin bmax <<<"$(stats 1 "$work/base")"
read -r ar armin armax <<<"$(stats 2 "$work/app")"
read -r br brmin brmax <<<"$(stats 2 "$work/base")"
echo "Start-up, $runs runs each, alternating (median [min-max]):"
printf '  map time   hoardwright %7.2f ms [%s-%s]   bare window %7.2f ms [%s-%s]   ratio %.3f\n' \
    "$am" "$amin" "$amax" "$bm" "$bmin" "$bmax" "$(echo "$am / $bm" | bc -l)"
printf '  peak RSS   hoardwright %7.0f KiB [%s-%s]   bare window %7.0f KiB [%s-%s]   ratio %.3f\n' \
    "$ar" "$armin" "$armax" "$br" "$brmin" "$brmax" "$(echo "$ar / $br" | bc -l)"

# Start-up opens no file of the program's own: everything it opens belongs
# to Qt, the libraries, fonts, the system or the X connection.
strace -f -qq -e trace=open,openat,creat -o "$work/trace" timeout 3 "$app" >/dev/null 2>&1 || true
own=$(grep -vE '"(/usr/|/lib|/etc/|/proc/|/sys/|/dev/|/run/|/var/cache/fontconfig|/var/lib/dbus/|'"$XDG_RUNTIME_DIR"'|'"$HOME"'/\.(cache|config|local)/|/tmp/\.X11-unix)' "$work/trace" \
      | grep -E 'open|creat' | grep -v ENOENT || true)
if [ -z "$own" ]; then echo "Start-up file I/O of the program's own: none"; else echo "Start-up opened:"; echo "$own"; fi

echo "Save patch (Google Benchmark, tmpfs):"
build-bench/bench/patch_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=console 2>/dev/null | tee "$work/patch" | grep -E "median|stddev"
p=$(awk '/PatchGold_median/ {print $2}' "$work/patch")
r=$(awk '/RawSequence_median/ {print $2}' "$work/patch")
printf '  patch / raw sequence (medians): %.3f\n' "$(echo "$p / $r" | bc -l)"

# The save search on a generated large home (about half a million
# entries), warm and cold; cold runs drop the page cache, which needs root.
build-bench/bench/finder_bench --runs 5

# Choose File against a bare QFileDialog, two seconds after the window is
# up: an empty home, the large one, and one whose Steam library sits on a
# share that stalls (a FUSE mirror that sleeps 30 s in every call).
homes=("empty=$work/empty-home" "large=/var/tmp/hoardwright-bench-home")
mkdir -p "$work/empty-home"
stalled="$work/stalled-home"
if [ -r /dev/fuse ] && [ -w /dev/fuse ] && /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then
    mkdir -p "$stalled/share" "$work/share-source/SteamLibrary/steamapps/common/Dark Omen/SAVEGAME" \
        "$stalled/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME" "$stalled/.local/share/Steam/steamapps"
    head -c 4096 /dev/zero >"$stalled/.wine/drive_c/GOG Games/Dark Omen/SAVEGAME/DARKOMEN.SAV"
    printf '"libraryfolders" { "0" { "path" "%s" } }\n' "$stalled/share/SteamLibrary" \
        >"$stalled/.local/share/Steam/steamapps/libraryfolders.vdf"
    /usr/bin/python3 tests/support/slowfs.py "$work/share-source" "$stalled/share" 30 >/dev/null 2>&1 &
    for _ in $(seq 100); do grep -q " $stalled/share fuse" /proc/mounts && break; sleep 0.05; done
    homes+=("stalled=$stalled")
    trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; fusermount3 -u -z "$stalled/share" 2>/dev/null; rm -rf "$work"' EXIT
else
    echo "(no stalled home: FUSE is not usable here)"
fi
build-bench/bench/dialog_bench --runs "$runs" "${homes[@]}"
