#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and uses it as an outside program would:
# the installed lumdaq on a simulated board, a C host built with pkg-config and a C++ host
# built with find_package. No variable points at the plug-ins.
#   install_and_consume.sh <build dir> <source dir> <triplet> [compiler flags]
set -euo pipefail
build=$1 src=$2 triplet=$3 flags=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
libdir=$prefix/lib/$triplet
unset LUMDAQ_PLUGIN_DIR LUMDAQ_SIM_LIB LUMDAQ_SIM LD_PRELOAD LD_LIBRARY_PATH

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# The layout: versioned host library, plug-ins of this architecture, headers, package files.
[ "$(readelf -d "$libdir/liblumhost.so.1" | sed -n 's/.*soname: \[\(.*\)\]/\1/p')" = liblumhost.so.1 ] ||
  fail "liblumhost.so.1 has no soname liblumhost.so.1"
[ -L "$libdir/liblumhost.so" ] || fail "no development link liblumhost.so"
ls "$libdir"/lumdaq/plugins/drv_taviro.so >/dev/null || fail "plug-ins not in $libdir/lumdaq/plugins"
for h in host.h lumhost.h lumdevice.h lumcpu.h lumsim.h; do
  [ -f "$prefix/include/lumdaq/$h" ] || fail "include/lumdaq/$h missing"
done
[ -f "$prefix/share/man/man1/lumdaq.1" ] || fail "manual page missing"
[ -f "$prefix/share/bash-completion/completions/lumdaq" ] || fail "bash completion missing"
# Only the C API leaves the host library.
if nm -D --defined-only "$libdir/liblumhost.so.1" | awk '$2 ~ /[TDBR]/ {print $3}' | grep -v -e '^lum_' -e '^DRV_' -e '^LUMHOST_1$'; then
  fail "liblumhost exports more than its C API"
fi

# The installed tool finds its plug-ins and the simulator by itself.
out=$("$prefix/bin/lumdaq" --sim taviro info 0) || fail "installed lumdaq --sim taviro info 0"
grep -q "plug-in: *drv_taviro ($libdir/lumdaq/plugins/drv_taviro.so)" <<<"$out" ||
  fail "lumdaq info did not use the installed plug-in: $out"

# A C host through pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086
cc -std=c11 -Wall -Wextra -Werror $flags -o "$work/read_channel_c" "$src/tests/install/consumer_pkgconfig/read_channel.c" \
  $(pkg-config --cflags --libs lumsim lumhost) -Wl,-rpath,"$libdir"
[ "$(pkg-config --variable=plugindir lumhost)" -ef "$libdir/lumdaq/plugins" ] || fail "pkg-config plugindir"
LUMDAQ_SIM=/dev/lumdaq0=taviro "$work/read_channel_c" || fail "C host on the installed tree"

# The two programs of docs/host-api.md, as they stand there.
sed -n '/^```c$/,/^```$/p' "$src/docs/host-api.md" | sed '1d;$d' >"$work/scan.c"
sed -n '/^```cpp$/,/^```$/p' "$src/docs/host-api.md" | sed '1d;$d' >"$work/read.cpp"
# shellcheck disable=SC2046,SC2086
cc -std=c11 -Wall -Wextra -Werror $flags -o "$work/scan" "$work/scan.c" $(pkg-config --cflags --libs lumsim lumhost) -Wl,-rpath,"$libdir"
# shellcheck disable=SC2046,SC2086
c++ -std=c++20 -Wall -Wextra -Werror $flags -o "$work/read" "$work/read.cpp" $(pkg-config --cflags --libs lumsim lumhost) -Wl,-rpath,"$libdir"
out=$(LUMDAQ_SIM=/dev/lumdaq0=taviro "$work/scan") || fail "the C program of docs/host-api.md"
grep -q "^scan: 2048 samples" <<<"$out" || fail "the C program of docs/host-api.md: $out"
out=$(LUMDAQ_SIM=/dev/lumdaq0=taviro "$work/read") || fail "the C++ program of docs/host-api.md"
grep -q "^scan: 2048 samples" <<<"$out" || fail "the C++ program of docs/host-api.md: $out"

# A C++ host through find_package.
CXXFLAGS="$flags" cmake -S "$src/tests/install/consumer_cmake" -B "$work/cmake_build" \
  -Dlumdaq_DIR="$libdir/cmake/lumdaq" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake_build" >/dev/null
"$work/cmake_build/read_channel" || fail "C++ host on the installed tree"
echo "installed tree at $prefix works"
