#!/usr/bin/env bash
# Instructions of a polled reading (DLL_AIBinaryIn, FID 5, and DLL_AIVoltageIn, FID 7, on the
# simulated Taviro board), counted by valgrind's callgrind: the plug-in's own code (everything
# under the entry minus the kernel requests) and one request of the simulator, with logging off.
# usage: bench/count_instructions.sh [build dir, default build/x86_64]
set -euo pipefail
build=${1:-build/x86_64}
bench="$(cd "$build" && pwd)/bench/sim_bench"
if ! command -v valgrind >/dev/null || ! command -v callgrind_annotate >/dev/null; then
  echo "valgrind is not installed: no instruction counts" >&2
  exit 0
fi
out=$(mktemp)
cd "$(dirname "$out")"  # callgrind_annotate reads source files it finds below the current directory
trap 'rm -f "$out" "$out".*' EXIT
for filter in BM_PolledReading BM_PolledVoltage; do
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect=dll_proc_entry \
    "$bench" --benchmark_filter="^$filter\$" --benchmark_min_time=0.2 >/dev/null 2>&1
  callgrind_annotate "$out" 2>/dev/null >"$out.self"
  callgrind_annotate --inclusive=yes "$out" 2>/dev/null >"$out.incl"
  callgrind_annotate --tree=caller "$out" 2>/dev/null >"$out.tree"
  total=$(awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}' "$out.self")
  calls=$(grep -m1 -E '< .*dll_proc_entry \(' "$out.tree" | sed -E 's/.*\(([0-9,]+)x\).*/\1/; s/,//g')
  req=$(awk '/interpose.cpp:ioctl \[/ {gsub(",", "", $1); print $1; exit}' "$out.incl")
  nreq=$(grep -m1 -E '< .*interpose.cpp:ioctl \(' "$out.tree" | sed -E 's/.*\(([0-9,]+)x\).*/\1/; s/,//g')
  echo "$filter: $(((total - req) / calls)) plug-in instructions per call (target 300)," \
    "$(awk "BEGIN {printf \"%.1f\", $nreq / $calls}") requests per call, $((req / nreq)) simulator instructions per request (target 1000)"
done
