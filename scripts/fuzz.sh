#!/usr/bin/env bash
# Builds the gold field parser's fuzz target with clang and libFuzzer and
# runs it against the slow model of the same rules.
#   scripts/fuzz.sh                    # 10 million inputs
#   scripts/fuzz.sh --seconds 20       # a short bounded run
#   scripts/fuzz.sh --runs N
# --no-install skips installing missing packages (the test run's short fuzz
# run installs nothing: the set-up is done before any test starts).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
limit=(-runs=10000000)
out="$root/build/fuzz"
install=1
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) limit=(-max_total_time="$2"); shift 2 ;;
        --runs) limit=(-runs="$2"); shift 2 ;;
        --build-dir) out=$2; shift 2 ;;
        --no-install) install=0; shift ;;
        *) echo "usage: $0 [--seconds N | --runs N] [--build-dir DIR] [--no-install]" >&2; exit 2 ;;
    esac
done
if [ $install = 1 ]; then
    "$root/scripts/deps.sh" test >/dev/null
else
    command -v clang++ >/dev/null || { echo "clang++ is missing: run scripts/deps.sh test" >&2; exit 1; }
fi
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I "$root/src" -I "$root/tests/core/fuzz" \
    "$root/src/core/goldfield/goldvalue.cpp" "$root/tests/core/fuzz/goldvalue_fuzz.cpp" -o "$out/goldvalue_fuzz"
# New inputs go to the build folder; the saved corpus in the tree is only read.
cd "$out"
rc=0
./goldvalue_fuzz "${limit[@]}" -max_len=64 -print_final_stats=1 corpus "$root/tests/core/fuzz/corpus" >fuzz.log 2>&1 || rc=$?
grep -E "stat::number_of_executed_units|Done [0-9]+ runs|ERROR|differ|bounds|SUMMARY" fuzz.log || true
[ $rc -eq 0 ] || { echo "fuzz run failed; full log: $out/fuzz.log" >&2; tail -n 30 fuzz.log >&2; }
exit $rc
