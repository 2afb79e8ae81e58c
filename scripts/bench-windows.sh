#!/usr/bin/env bash
# Measures the Windows program under Wine, side by side with its floor in the
# same run: start-up (exec to window mapped on the X server) of
# hoardwright.exe against a bare Win32 window with the same controls
# (bench/win32/baseline.cpp), alternating; the .exe's size; and what it
# imports (Windows' own DLLs only). The program ships 32-bit; where this
# machine cannot run 32-bit programs (scripts/probe-32bit.sh), start-up is
# measured on a 64-bit build of the same code, and the script says so.
#   scripts/bench-windows.sh [RUNS]     (default 20 runs of each, after a warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}

scripts/deps.sh windows
scripts/deps.sh bench  # libx11-dev and g++ for the map timer
build() {  # tree toolchain
    if [ -f "$1/CMakeCache.txt" ] && ! grep -q "^CMAKE_TOOLCHAIN_FILE.*$2\$" "$1/CMakeCache.txt"; then
        rm -rf "$1"
    fi
    cmake -S . -B "$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$2" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF -DHOARDWRIGHT_BUILD_BENCH=ON >/dev/null
    cmake --build "$1" >/dev/null
}
build build-windows-bench cmake/mingw-w64-i686.cmake
shipped=build-windows-bench/hoardwright.exe
run_tree=build-windows-bench
if ! scripts/probe-32bit.sh --wine; then
    echo "32-bit Wine is unavailable on this machine: start-up is measured on a 64-bit build of the same code."
    run_tree=build-windows-bench/x86_64
    build "$run_tree" cmake/mingw-w64-x86_64.cmake
fi
g++ -O2 -std=c++20 bench/mapwait.cpp -o build-windows-bench/mapwait -lX11

app=$run_tree/hoardwright.exe
base=$run_tree/bench/win32/baseline_window.exe

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
# A warm wineserver for every run, as on a player's desktop.
wineserver -p >/dev/null 2>&1 || true
wineboot -i >/dev/null 2>&1
settle=300
for _ in 1 2; do
    build-windows-bench/mapwait $settle wine "$app" >/dev/null
    build-windows-bench/mapwait $settle wine "$base" >/dev/null
done
for _ in $(seq "$runs"); do
    build-windows-bench/mapwait $settle wine "$app" >>"$work/app"
    build-windows-bench/mapwait $settle wine "$base" >>"$work/base"
done

stats() {  # column file [decimals] -> "median min max"
    cut -d' ' -f"$1" "$2" | sort -g | awk -v d="${3:-2}" '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.*f %.*f %.*f", d, m, d, v[1], d, v[NR]}'
}
read -r am amin amax <<<"$(stats 1 "$work/app")"
read -r bm bmin bmax <<<"$(stats 1 "$work/base")"
# Each run's ratio to the bare window's run beside it: the machine's load
# moves both alike, and their median moves less than the ratio of medians.
paste -d' ' <(cut -d' ' -f1 "$work/app") <(cut -d' ' -f1 "$work/base") | awk '{print $1 / $2}' >"$work/pairs"
read -r pm pmin pmax <<<"$(stats 1 "$work/pairs" 3)"
echo "Start-up under $(wine --version), $runs runs each, alternating (median [min-max]):"
printf '  exec to window mapped   hoardwright.exe %7.2f ms [%s-%s]   bare window %7.2f ms [%s-%s]   ratio %.3f\n' \
    "$am" "$amin" "$amax" "$bm" "$bmin" "$bmax" "$(echo "$am / $bm" | bc -l)"
printf '  each run against the bare window beside it: ratio %.3f [%s-%s]\n' "$pm" "$pmin" "$pmax"

size=$(stat -c %s "$shipped")
printf '  hoardwright.exe (32-bit, as shipped): %d bytes (%.0f KiB; goal at most 1536 KiB)\n' "$size" "$(echo "$size / 1024" | bc -l)"
dlls=$(i686-w64-mingw32-objdump -p "$shipped" | awk '/DLL Name/ {print $3}' | tr '\n' ' ')
count=$(i686-w64-mingw32-objdump -p "$shipped" | awk '/DLL Name:/ {d = 1; next} d && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]/ {n++} END {print n}')
echo "  imports: $count functions from $dlls"
