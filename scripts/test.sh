#!/usr/bin/env bash
# Builds every target and runs every test: i386 (the binding ABI), x86_64, and an
# AddressSanitizer/UndefinedBehaviorSanitizer build on x86_64; then the tests of the plug-ins'
# threads once more under ThreadSanitizer.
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
exit $status
