#!/usr/bin/env bash
# Builds the Debian packages of a build tree, checks their names, architecture and
# dependencies, unpacks them into an empty root and runs the tool from there on a simulated board.
#   packages_unpack_and_run.sh <build dir> <debian architecture>
set -euo pipefail
build=$1 arch=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LUMDAQ_PLUGIN_DIR LUMDAQ_SIM_LIB LUMDAQ_SIM LD_PRELOAD LD_LIBRARY_PATH
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null) || fail "cpack"
for pkg in lumdaq-plugins lumdaq lumdaq-sim-dev; do
  deb=$(ls "$work"/out/"${pkg}"_*_"$arch".deb 2>/dev/null | head -1)
  [ -n "$deb" ] || fail "no package $pkg for $arch: $(ls "$work/out")"
  [ "$(dpkg-deb -f "$deb" Package)" = "$pkg" ] || fail "$deb is not $pkg"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb is not $arch"
  dpkg-deb -x "$deb" "$work/root"
done
deb_of() { ls "$work"/out/"$1"_*_"$arch".deb; }
grep -q "lumdaq-plugins (= " <<<"$(dpkg-deb -f "$(deb_of lumdaq)" Depends)" || fail "lumdaq does not depend on its plug-ins"
grep -q "usr/lib/.*-linux-gnu/lumdaq/plugins/drv_taviro.so" <<<"$(dpkg-deb -c "$(deb_of lumdaq-plugins)")" ||
  fail "plug-ins not under /usr/lib/<triplet>/lumdaq/plugins"
grep -q "usr/include/lumdaq/host.h" <<<"$(dpkg-deb -c "$(deb_of lumdaq-sim-dev)")" || fail "headers missing"

out=$("$work/root/usr/bin/lumdaq" --sim taviro info 0) || fail "lumdaq --sim taviro info 0 from the packages"
grep -q "drv_taviro ($work/root/usr/lib/" <<<"$out" || fail "the packaged tool did not use the packaged plug-in: $out"
echo "packages for $arch unpack and run"
