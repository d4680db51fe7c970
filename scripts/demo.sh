#!/usr/bin/env bash
# A short tour of lumdaq on a simulated Taviro board: the device list, the board's identity
# and properties, live readings of channel 0 (a slow sine on the simulated board) and a short
# paced scan. Builds the x86_64 target first when it is missing (installs packages as root).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/x86_64"
lumdaq="$build/host/lumdaq"

if [[ ! -x "$lumdaq" || ! -f "$build/lib/liblumsim.so" || ! -f "$build/plugins/drv_taviro.so" ]]; then
  echo "=== building x86_64 (first run)"
  "$here/scripts/setup.sh"
  "$here/scripts/build.sh" x86_64
fi

step() {
  echo
  echo "=== $1"
  shift
  echo "\$ lumdaq $*"
  "$lumdaq" "$@"
}

step "the device nodes (one simulated Taviro board)" --sim taviro list
step "identity, resources and properties" --sim taviro info /dev/lumdaq0
step "five readings of channel 0, a quarter second apart" \
  --sim taviro ai /dev/lumdaq0 --chan 0 --count 5 --interval 250
step "two channels at once" --sim taviro ai /dev/lumdaq0 --start 0 --chans 2 --gains 0,0
step "a paced scan: 2 channels, 20000 samples per second, 8192 samples" \
  --sim taviro scan /dev/lumdaq0 --chans 2 --rate 20000 --count 8192
echo
echo "More: $lumdaq --help"
