#!/usr/bin/env bash
# Plays N whole autoplay matches headless under AddressSanitizer and
# UndefinedBehaviorSanitizer (the build of scripts/test.sh), in turn a wave-defence
# match alone (wave0), a battle against fighters, a wave-defence match with support
# heroes (wave1) and a battle against zombies, each with its own seed and hero and
# its own save file; after the match the next scene plays on for 10 s and the save
# is written. A match fails on a sanitizer report, an error answer, a match that did
# not end, or a driver that did not exit cleanly; its input and output are kept.
#
#   scripts/soak.sh [N=200]
#
# SOAK_JOBS matches run at once (default 2); match i plays seed SOAK_SEED + i (default
# 1000); SOAK_TIMEOUT is the real time a match may take (default 1800 s);
# DUSKWARD_TEST_BUILD is the build (default build-test), DUSKWARD_JOBS its compile jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
count="${1:-200}"
jobs="${SOAK_JOBS:-2}"
base="${SOAK_SEED:-1000}"
limit="${SOAK_TIMEOUT:-1800}"  # seconds of real time one match may take
build="${DUSKWARD_TEST_BUILD:-$root/build-test}"
[[ "$count" =~ ^[0-9]+$ && "$jobs" =~ ^[1-9][0-9]*$ && "$base" =~ ^[0-9]+$ ]] ||
  { echo "usage: scripts/soak.sh [N]  (SOAK_JOBS >= 1, SOAK_SEED >= 0)" >&2; exit 2; }

if [[ ! -f "$build/build.ninja" ]]; then
  "$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DDUSKWARD_SANITIZE=ON -DDUSKWARD_BENCH=OFF
fi
grep -q '^DUSKWARD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" ||
  { echo "soak: $build is not a sanitizer build (see scripts/test.sh)" >&2; exit 2; }
cmake --build "$build" -j "${DUSKWARD_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target duskward-driver >/dev/null
driver="$build/apps/duskward-driver"

work="$build/soak"
rm -rf "$work"
mkdir -p "$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

kinds=(wave0 fighters wave1 zombies)

# One match in its own folder; prints its result line, and keeps the folder only when it failed.
match() {
  # Seeds are unsigned 64-bit: past 2^63 - 1 the shell's sum wraps, and %u reads it back.
  local i="$1" kind="${kinds[$(($1 % 4))]}" seed hero=$((1 + ($1 / 4) % 7))
  seed=$(printf '%u' $((base + $1)))
  local dir="$work/$i" play
  mkdir -p "$dir"
  case "$kind" in
    wave*) play="{\"cmd\":\"wavematch\",\"scene\":\"$kind\",\"seed\":$seed,\"print\":false}" ;;
    fighters) play="{\"cmd\":\"battlematch\",\"modo\":0,\"seed\":$seed,\"print\":false}" ;;
    zombies) play="{\"cmd\":\"battlematch\",\"modo\":1,\"seed\":$seed,\"print\":false}" ;;
  esac
  printf '%s\n' "{\"cmd\":\"set\",\"key\":\"hero\",\"value\":$hero}" \
    "{\"cmd\":\"set\",\"key\":\"suportehero1\",\"value\":$((1 + hero % 7))}" \
    "{\"cmd\":\"set\",\"key\":\"suportehero2\",\"value\":$((1 + (hero + 1) % 7))}" \
    "$play" '{"cmd":"step","frames":600}' '{"cmd":"state"}' '{"cmd":"flush"}' >"$dir/in.jsonl"
  local t0=$SECONDS rc=0
  timeout "$limit" "$driver" --autoplay --seed "$seed" --store "$dir/save.sqlite" <"$dir/in.jsonl" \
    >"$dir/out.jsonl" 2>"$dir/err.txt" || rc=$?
  local why=""
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|^SUMMARY: ' "$dir/err.txt"; then why="sanitizer report"
  elif ((rc == 124)); then why="no end after $limit s"
  elif ((rc != 0)); then why="exit status $rc"
  elif grep -q '"ok":false' "$dir/out.jsonl"; then why="error answer"
  elif ! grep -q '"outcome":"scene loaded"' "$dir/out.jsonl"; then why="match did not end"
  fi
  local answer next game
  answer=$(grep '"outcome"' "$dir/out.jsonl" | head -1 || true)
  next=$(sed -nE 's/.*"loaded":"?([a-z0-9]+|null)"?.*/\1/p' <<<"$answer")
  game=$(sed -nE 's/.*"(gameSeconds|survived)":([0-9.]+).*/\2/p' <<<"$answer")
  if [[ -n "$why" ]]; then
    echo "FAIL $i $kind seed $seed hero $hero: $why ($dir)"
  else
    echo "ok   $i $kind seed $seed hero $hero: ${game:-?} s of play, then ${next:-?}, $((SECONDS - t0)) s"
    rm -rf "$dir"
  fi
}

echo "soak: $count matches, $jobs at a time, seeds $(printf '%u' $((base + 1)))..$(printf '%u' $((base + count))), with $driver"
start=$SECONDS
running=0
for i in $(seq 1 "$count"); do
  match "$i" >>"$work/results.txt" &
  if ((++running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
sort -k2 -n "$work/results.txt" -o "$work/results.txt"
failed=$(grep -c '^FAIL' "$work/results.txt" || true)
grep '^FAIL' "$work/results.txt" || true
for k in "${kinds[@]}"; do
  printf '  %-8s %4d played, %d failed\n' "$k" "$(grep -c " $k seed" "$work/results.txt" || true)" \
    "$(grep -c "^FAIL .* $k seed" "$work/results.txt" || true)"
done
echo "soak: $((count - failed)) of $count matches clean in $((SECONDS - start)) s (results: $work/results.txt)"
((failed == 0))
