#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game: the desktop client when a
# display is there (or when it can fall back by itself), otherwise the headless
# driver playing a match with autoplay.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${DUSKWARD_BUILD:-$here/build}"
"$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DDUSKWARD_BENCH=OFF -DDUSKWARD_TESTS=OFF
if [[ -x "$build/apps/game/duskward" ]]; then
  exec "$build/apps/game/duskward" "$@"
fi
echo "play: no desktop client in this build; playing a wave-defence match headless with autoplay"
exec "$build/apps/duskward-driver" --scene wave0 --autoplay --seed "${DUSKWARD_SEED:-7}" --readable \
  --script <(echo '{"cmd":"wavematch"}') "$@"
