#!/usr/bin/env bash
# Plays autoplay wave and battle matches for seeds 1..N headless and prints every
# report line: the same build inputs must give the same lines, so a change that
# must not alter the game rules is checked by diffing this output before and after.
# scripts/fingerprint.txt is the output for 20 seeds under the current rules.
# Usage: scripts/fingerprint.sh DRIVER [SEEDS=20]
set -euo pipefail
driver="${1:?usage: fingerprint.sh DRIVER [SEEDS]}"
seeds="${2:-20}"
for seed in $(seq 1 "$seeds"); do
  echo "# wave seed $seed"
  echo '{"cmd":"wavematch","print":true}' | "$driver" --scene wave0 --autoplay --seed "$seed"
  for modo in 0 1; do
    echo "# battle modo $modo seed $seed"
    echo "{\"cmd\":\"battlematch\",\"modo\":$modo,\"seed\":$seed,\"print\":true}" | "$driver" --autoplay --seed "$seed"
  done
done
