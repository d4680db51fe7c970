#!/usr/bin/env bash
# Configures and builds one target: scripts/build.sh i386|x86_64|asan|tsan [build-root]
# (tsan builds only the tests of plug-in threads, labelled "threads", and what they load)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-x86_64}
root=${2:-$here/build}
jobs=$(nproc 2>/dev/null || echo 2)
case "$arch" in
  i386|x86_64) opts=(-DLUM_ARCH="$arch") ;;
  asan) opts=(-DLUM_ARCH=x86_64 -DLUM_SANITIZE=ON) ;;
  tsan) opts=(-DLUM_ARCH=x86_64 -DLUM_TSAN=ON) ;;
  *) echo "usage: $0 i386|x86_64|asan|tsan [build-root]" >&2; exit 2 ;;
esac
targets=()
[ "$arch" = tsan ] && targets=(--target lum_threaded_tests)
cmake -S "$here" -B "$root/$arch" "${opts[@]}" >/dev/null
cmake --build "$root/$arch" -j"$jobs" "${targets[@]}"
