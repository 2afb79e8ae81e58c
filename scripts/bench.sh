#!/usr/bin/env bash
# Measures what a player feels, each figure against its floor in the same run:
# start-up (exec to window mapped, and peak memory) against a bare Qt window
# with the same controls, and the save patch against the raw system calls.
# Also what start-up loads before the window maps, against the bare window's
# set, the save search, and Choose File's dialog against a bare QFileDialog.
#   scripts/bench.sh [RUNS]     (default 20 runs of each, after a warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}

scripts/deps.sh bench
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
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
read -r ac acmin acmax <<<"$(stats 4 "$work/app")"
read -r bc bcmin bcmax <<<"$(stats 4 "$work/base")"
read -r ar armin armax <<<"$(stats 2 "$work/app")"
read -r br brmin brmax <<<"$(stats 2 "$work/base")"
echo "Start-up, $runs runs each, alternating (median [min-max]):"
printf '  map time   hoardwright %7.2f ms [%s-%s]   bare window %7.2f ms [%s-%s]   ratio %.3f\n' \
    "$am" "$amin" "$amax" "$bm" "$bmin" "$bmax" "$(echo "$am / $bm" | bc -l)"
printf '  CPU to map hoardwright %7.2f ms [%s-%s]   bare window %7.2f ms [%s-%s]   ratio %.3f\n' \
    "$ac" "$acmin" "$acmax" "$bc" "$bcmin" "$bcmax" "$(echo "$ac / $bc" | bc -l)"
printf '  peak RSS   hoardwright %7.0f KiB [%s-%s]   bare window %7.0f KiB [%s-%s]   ratio %.3f\n' \
    "$ar" "$armin" "$armax" "$br" "$brmin" "$brmax" "$(echo "$ar / $br" | bc -l)"

# Start-up opens no file of the program's own: everything it opens belongs
# to Qt, the libraries, fonts, the system or the X connection.
strace -f -qq -e trace=open,openat,creat -o "$work/trace" timeout 3 "$app" >/dev/null 2>&1 || true
own=$(grep -vE '"(/usr/|/lib|/etc/|/proc/|/sys/|/dev/|/run/|/var/cache/fontconfig|/var/lib/dbus/|'"$XDG_RUNTIME_DIR"'|'"$HOME"'/\.(cache|config|local)/|/tmp/\.X11-unix)' "$work/trace" \
      | grep -E 'open|creat' | grep -v ENOENT || true)
if [ -z "$own" ]; then echo "Start-up file I/O of the program's own: none"; else echo "Start-up opened:"; echo "$own"; fi

# What start-up loads before the window maps, against the bare window: the
# shared objects opened (image plugins and decoders would show here) and the
# failed opens (a stray RUNPATH shows as a hundred of them).
before_map() {  # program name -> "$work/<name>.so" (libraries) and "$work/<name>.failed" (count)
    local name=$2
    local at
    # strace follows mapwait into the program it starts; mapwait's own
    # lines (the first process) are left out.
    at=$(strace -f -qq -ttt -e trace=open,openat -o "$work/$name.trace" build-bench/bench/mapwait $settle "$1" \
         | cut -d' ' -f3)
    awk -v t="$at" 'NR == 1 { waiter = $1 } $1 != waiter && $2 + 0 < t' "$work/$name.trace" >"$work/$name.early"
    grep -v ' = -1 ' "$work/$name.early" | grep -oE '"[^"]+\.so(\.[0-9.]+)?"' | tr -d '"' | xargs -r -n1 basename \
        | sort -u >"$work/$name.so"
    grep -c ' = -1 ' "$work/$name.early" >"$work/$name.failed" || true
}
before_map "$app" app
before_map "$base" base
extra=$(comm -23 "$work/app.so" "$work/base.so")
echo "Before the window maps: $(wc -l <"$work/app.so") shared objects loaded (bare window $(wc -l <"$work/base.so")),"\
     "$(cat "$work/app.failed") failed opens (bare window $(cat "$work/base.failed"))"
if [ -z "$extra" ]; then echo "  shared objects beyond the bare window's: none"; else echo "  beyond the bare window's:"; echo "$extra" | sed 's/^/    /'; fi

# The installed program carries no RUNPATH (nor does the built one).
cmake --install build-bench --prefix "$work/installed" >/dev/null
runpaths=""
for program in "$app" "$work/installed/bin/hoardwright"; do
    runpaths+=$(readelf -d "$program" | grep -E 'RUNPATH|RPATH' | sed "s#^#$program: #" || true)
done
echo "RUNPATH in the built and the installed program: ${runpaths:-none}"

echo "Save patch (Google Benchmark, tmpfs):"
build-bench/bench/patch_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=console 2>/dev/null | tee "$work/patch" | grep -E "median|stddev"
p=$(awk '/PatchGold_median/ {print $2}' "$work/patch")
r=$(awk '/RawSequence_median/ {print $2}' "$work/patch")
printf '  patch / raw sequence (medians): %.3f\n' "$(echo "$p / $r" | bc -l)"

# The save search on a generated large home (about half a million
# entries), warm and cold; cold runs drop the page cache, which needs root.
build-bench/bench/finder_bench --runs 5

# Each hostile launcher record in a home of its own, searched in a child
# process: peak memory, CPU time and bytes written (a child still busy after
# 90 s is stopped there, its figures lower bounds).
echo "Hostile launcher records, one home each:"
build-bench/bench/records_bench --limit 90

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
