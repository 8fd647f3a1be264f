#!/usr/bin/env bash
# Whole autoplay matches, native driver against the WebAssembly driver under
# node, in one run: the same command file (wave and battle matches for seeds
# 1..N) through both, alternating, ROUNDS times. Prints the best and median
# wall time of each and their ratio, and checks the two gave the same answers.
# The machine's load is printed beside each round: on a shared machine the
# times are upper bounds. DUSKWARD_BENCH_CORES (a taskset list, e.g. 3) pins
# both drivers to the same cores.
#   bench/web/wasm_vs_native.sh NATIVE_DRIVER WASM_DRIVER_JS [SEEDS=20] [ROUNDS=5]
set -euo pipefail
native="${1:?usage: wasm_vs_native.sh NATIVE_DRIVER WASM_DRIVER_JS [SEEDS] [ROUNDS]}"
wasm="${2:?usage: wasm_vs_native.sh NATIVE_DRIVER WASM_DRIVER_JS [SEEDS] [ROUNDS]}"
seeds="${3:-20}"
rounds="${4:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for s in $(seq 1 "$seeds"); do
  echo "{\"cmd\":\"seed\",\"value\":$s}"
  echo '{"cmd":"wavematch","scene":"wave0","print":false}'
  echo "{\"cmd\":\"battlematch\",\"modo\":0,\"seed\":$s,\"print\":false}"
  echo "{\"cmd\":\"battlematch\",\"modo\":1,\"seed\":$s,\"print\":false}"
done >"$work/matches.jsonl"

pin=()
[[ -n "${DUSKWARD_BENCH_CORES:-}" ]] && pin=(taskset -c "$DUSKWARD_BENCH_CORES")
now() { date +%s.%N; }
run() {  # run NAME OUT COMMAND...: appends the wall seconds to $work/NAME.times
  local name="$1" out="$2"; shift 2
  local t0 t1
  t0="$(now)"
  "${pin[@]}" "$@" --autoplay --script "$work/matches.jsonl" >"$out"
  t1="$(now)"
  echo "$t1 - $t0" | bc -l >>"$work/$name.times"
}
for r in $(seq 1 "$rounds"); do
  load="$(cut -d' ' -f1-3 /proc/loadavg)"
  run native "$work/native.out" "$native"
  run wasm "$work/wasm.out" node --no-experimental-fetch "$wasm"
  printf 'round %d  native %.3f s  wasm %.3f s  load %s\n' "$r" "$(tail -1 "$work/native.times")" \
    "$(tail -1 "$work/wasm.times")" "$load"
  if ! cmp -s "$work/native.out" "$work/wasm.out"; then
    echo "wasm_vs_native: the two drivers answered differently (round $r):" >&2
    diff <(tr ',' '\n' <"$work/native.out") <(tr ',' '\n' <"$work/wasm.out") | head -20 >&2
    exit 1
  fi
done
stats() { sort -g "$work/$1.times" | awk '{a[NR]=$1} END {printf "%.3f %.3f", a[1], a[int((NR+1)/2)]}'; }
read -r nb nm <<<"$(stats native)"
read -r wb wm <<<"$(stats wasm)"
matches=$((seeds * 3))
printf 'matches per run: %d (wave + two battles per seed, seeds 1..%d), %d rounds%s\n' "$matches" "$seeds" "$rounds" \
  "${DUSKWARD_BENCH_CORES:+, pinned to cores $DUSKWARD_BENCH_CORES}"
printf 'native  best %.3f s  median %.3f s\n' "$nb" "$nm"
printf 'wasm    best %.3f s  median %.3f s\n' "$wb" "$wm"
printf 'ratio   best %.2fx  median %.2fx (wasm / native, node start-up included)\n' \
  "$(echo "$wb / $nb" | bc -l)" "$(echo "$wm / $nm" | bc -l)"
