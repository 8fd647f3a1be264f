#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages), then configures and builds.
# Usage: scripts/setup.sh BUILD_DIR [extra cmake arguments]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: setup.sh BUILD_DIR [cmake args]}"
shift

packages=(g++ cmake ninja-build pkg-config openssl libsdl2-dev
  libepoxy-dev libegl1 libegl-mesa0 libgl1-mesa-dri libglm-dev libstb-dev libtinygltf-dev fonts-dejavu-core
  libcpp-httplib-dev libssl-dev nlohmann-json3-dev libsqlite3-dev libgtest-dev libgmock-dev
  libbenchmark-dev xvfb xauth python3
  libboost-dev libpq-dev postgresql)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$here" -B "$build" -G Ninja "$@"
cmake --build "$build" -j "$jobs"
