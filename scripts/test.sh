#!/usr/bin/env bash
# Builds every target and runs every test: i386 (the binding ABI), x86_64, and an
# AddressSanitizer/UndefinedBehaviorSanitizer build on x86_64; then the tests of the plug-ins'
# threads once more under ThreadSanitizer, and the whole tree with clang (its tests run too).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
jobs=$(nproc 2>/dev/null || echo 2)
status=0
for arch in i386 x86_64 asan; do
  echo "=== $arch: build"
  "$here/scripts/build.sh" "$arch"
  echo "=== $arch: test"
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  ctest --test-dir "$here/build/$arch" --output-on-failure -j"$jobs" || status=1
done
# the plug-ins' own threads under ThreadSanitizer
echo "=== tsan: build"
"$here/scripts/build.sh" tsan
echo "=== tsan: test"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --test-dir "$here/build/tsan" -L threads --output-on-failure -j"$jobs" || status=1
# clang warns where gcc does not; warnings are errors in both
echo "=== clang: build"
"$here/scripts/build.sh" clang
echo "=== clang: test"
ctest --test-dir "$here/build/clang" --output-on-failure -j"$jobs" || status=1
# every plug-in's entry under libFuzzer, briefly (scripts/fuzz.sh runs long campaigns), and the
# inputs that once crashed
if echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
   clang++ -x c++ -fsanitize=fuzzer -o /dev/null - 2>/dev/null; then
  echo "=== fuzz: build"
  "$here/scripts/build.sh" fuzz
  echo "=== fuzz: run"
  for target in "$here"/build/fuzz/fuzz/fuzz_*; do
    plugin=${target##*/fuzz_}
    regressions=()
    [ -d "$here/fuzz/regressions/$plugin" ] && regressions=("$here/fuzz/regressions/$plugin")
    work=$(mktemp -d)
    cp "$here"/fuzz/corpus/* "$work/"
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$target" -runs=3000 -max_total_time=60 -max_len=1024 -dict="$here/fuzz/entry.dict" -artifact_prefix="$work/" \
      "$work" "${regressions[@]}" >"$work.log" 2>&1 && echo "$plugin: $(grep -o 'Done.*' "$work.log")" ||
      { echo "$plugin: FAILED"; tail -30 "$work.log"; status=1; }
    rm -rf "$work" "$work.log"
  done
else
  echo "=== fuzz: skipped (clang has no libFuzzer here)"
fi
exit $status
