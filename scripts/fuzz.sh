#!/usr/bin/env bash
# A fuzzing campaign over one plug-in's entry: scripts/fuzz.sh PLUGIN SECONDS [JOBS]
# (PLUGIN as drv_taviro). Builds the fuzz targets (clang, ASan, UBSan), runs one worker per
# core for SECONDS on a working copy of the seed corpus, and prints a summary. Inputs that
# crash are kept under fuzz/regressions/PLUGIN/; the brief run of scripts/test.sh replays them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
plugin=${1:?usage: $0 PLUGIN SECONDS [JOBS]}
seconds=${2:?usage: $0 PLUGIN SECONDS [JOBS]}
jobs=${3:-$(nproc 2>/dev/null || echo 2)}
"$here/scripts/build.sh" fuzz >/dev/null
target="$here/build/fuzz/fuzz/fuzz_$plugin"
[ -x "$target" ] || { echo "no fuzz target for $plugin" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$here/fuzz/regressions/$plugin"
cp "$here"/fuzz/corpus/* "$work/corpus/"
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
(cd "$work" && "$target" -max_total_time="$seconds" -jobs="$jobs" -workers="$jobs" -max_len=1024 \
  -dict="$here/fuzz/entry.dict" -artifact_prefix="$here/fuzz/regressions/$plugin/" corpus) || status=$?
runs=0
for log in "$work"/fuzz-*.log; do
  [ -f "$log" ] || continue
  n=$(grep -o 'Done [0-9]* runs' "$log" | awk '{print $2}' | tail -1)
  runs=$((runs + ${n:-0}))
done
findings=$(find "$here/fuzz/regressions/$plugin" -type f ! -name .keep | wc -l)
echo "$plugin: $jobs workers, $seconds s, $runs inputs, corpus $(ls "$work/corpus" | wc -l), findings $findings"
grep -h "finding:\|ERROR:\|SUMMARY:" "$work"/fuzz-*.log 2>/dev/null | sort | uniq -c || true
exit $status
