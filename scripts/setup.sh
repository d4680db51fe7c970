#!/usr/bin/env bash
# Installs the system packages the build needs, when they are missing (Debian, as root).
set -euo pipefail
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in cmake g++ g++-multilib make libncurses-dev lib32ncurses-dev libgtest-dev googletest \
         libbenchmark-dev ncurses-bin ncurses-term tmux python3 clang libclang-rt-14-dev pkg-config; do
  have "$p" || need+=("$p")
done
if ((${#need[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "missing packages: ${need[*]} (run as root, or install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}" >/dev/null
fi
