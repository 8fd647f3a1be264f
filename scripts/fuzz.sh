#!/usr/bin/env bash
# Fuzzes where input enters the game, with libFuzzer (clang) under AddressSanitizer
# and UndefinedBehaviorSanitizer (leaks included):
#   scene_loader   scene-file text, loaded, then played for a frame
#   driver_line    driver sessions, one command per line
#   settings       the settings file
#   score_answer   the score server's table answer
#   post_answer    the score post's answer and pieces
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET=60] [WORK_DIR=build-fuzz] [TARGET...]
#
# FUZZ_JOBS=N runs N fuzzing processes per target (libFuzzer's fork mode; default 1).
# DUSKWARD_JOBS=N compiles with N jobs (default: every core).
# The corpus grows in WORK_DIR/corpus/TARGET from run to run; the seeds in
# fuzz/seeds/TARGET (and the real content) start it. Exits non-zero on any
# crash, hang, leak or sanitizer report; the input is kept in WORK_DIR/artifacts/TARGET/.
# Put such an input in fuzz/seeds/TARGET once its cause is fixed: the tests replay the seeds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
work="$(mkdir -p "${2:-$root/build-fuzz}" && cd "${2:-$root/build-fuzz}" && pwd)"
shift $(($# > 2 ? 2 : $#))
targets=("$@")
((${#targets[@]})) || targets=(scene_loader driver_line settings score_answer post_answer)
jobs_fuzz="${FUZZ_JOBS:-1}"
jobs_build="${DUSKWARD_JOBS:-$(nproc 2>/dev/null || echo 2)}"

packages=(clang libclang-rt-14-dev cmake ninja-build pkg-config libcpp-httplib-dev libssl-dev
  nlohmann-json3-dev libsqlite3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "fuzz: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="$work/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="${CXX_FUZZ:-clang++}" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DDUSKWARD_FUZZ=ON \
  -DDUSKWARD_TESTS=OFF -DDUSKWARD_BENCH=OFF -DDUSKWARD_CLIENT=OFF -DDUSKWARD_WERROR=ON >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs_build" --target "${targets[@]/%/_fuzz}"

# Dictionaries: the names the inputs are made of, read from the real content and sources.
dict="$work/dict"
mkdir -p "$dict"
entries() { sort -u | sed 's/\\/\\\\/g; s/"/\\"/g; s/.*/"&"/'; }
keys() { grep -ohE '"[A-Za-z0-9_ ]{1,48}"[[:space:]]*:' "$@" | sed -E 's/[[:space:]]*:$//'; }
values() {  # values() FIELD-REGEX FILES...
  local field="$1"
  shift
  grep -ohE "\"($field)\"[[:space:]]*:[[:space:]]*\"[^\"\\\\]{1,64}\"" "$@" | sed -E 's/^"[^"]*"[[:space:]]*:[[:space:]]*//'
}
json_tokens() { printf '%s\n' '{' '}' '[' ']' ':' ',' 'true' 'false' 'null' '""' '-0' '1e39' '-1e39' \
  '18446744073709551615' '2147483648' '-2147483649' '\u0000' '\ud800' '\u00e9'; }
scene_files=("$root"/content/scenes/*.json "$root"/content/templates/*.json)
{
  json_tokens
  keys "${scene_files[@]}"
  values 'type|template|method' "${scene_files[@]}"
  for t in "$root"/content/templates/*.json; do t="${t##*/}"; echo "\"${t%.json}\""; done
} | entries >"$dict/scene_loader.dict"
{
  json_tokens
  keys "$root"/content/paths/*.jsonl "$root"/fuzz/seeds/driver_line/*
  values 'path|key|script|method|axis' "$root"/content/paths/*.jsonl "$root"/fuzz/seeds/driver_line/*
  sed -nE 's/.*DW_DRIVER_COMMAND\("([a-z_]+)".*/"\1"/p' "$root"/apps/driver/*.cpp
  for s in "$root"/content/scenes/*.json; do s="${s##*/}"; echo "\"${s%.json}\""; done
} | entries >"$dict/driver_line.dict"
{
  json_tokens
  keys "$root"/fuzz/seeds/settings/*
  printf '%s\n' 'https://' 'http://' '127.0.0.1' '[::1]' 'localhost' ':8443'
} | entries >"$dict/settings.dict"

# Per target: the largest input, the time one may take, extra seed folders.
declare -A max_len=([scene_loader]=65536 [driver_line]=16384 [settings]=4096)
declare -A timeout=([scene_loader]=30 [driver_line]=60)
declare -A extra=([driver_line]="$root/content/paths")

status=0
printf '%-13s %12s %9s %8s %8s %12s %9s\n' target executions exec/s cov ft corpus peak_MB
for target in "${targets[@]}"; do
  bin="$build/fuzz/${target}_fuzz"
  corpus="$work/corpus/$target"
  artifacts="$work/artifacts/$target"
  log="$work/$target.log"
  mkdir -p "$corpus" "$artifacts"
  args=(-max_total_time="$seconds" -timeout="${timeout[$target]:-10}" -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$artifacts/")
  [[ -n "${max_len[$target]:-}" ]] && args+=(-max_len="${max_len[$target]}")
  [[ -f "$dict/$target.dict" ]] && args+=(-dict="$dict/$target.dict")
  ((jobs_fuzz > 1)) && args+=(-fork="$jobs_fuzz")
  # shellcheck disable=SC2086
  if ! (cd "$work" && "$bin" "${args[@]}" "$corpus" "$root/fuzz/seeds/$target" ${extra[$target]:-} >"$log" 2>&1); then
    echo "!! $target failed; see $log and $artifacts/"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error|fuzz check failed)" "$log" | head -5 || true
    status=1
  fi
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
  [[ -n "$runs" ]] || runs=$(sed -nE 's/^#([0-9]+):? .*/\1/p' "$log" | tail -1)
  speed=$(sed -nE 's/^stat::average_exec_per_sec: *([0-9]+).*/\1/p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  took=$(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<<"$last")
  # The corpus libFuzzer keeps (inputs, and their size outside fork mode), not every file ever saved.
  units=$(sed -nE 's/.* corp: ([0-9]+(\/[0-9]+[KMG]?b)?).*/\1/p' <<<"$last")
  [[ -n "$speed" || -z "$runs" || -z "$took" ]] || speed=$((runs / (took > 0 ? took : 1)))
  peak=$(sed -nE 's/^stat::peak_rss_mb: *([0-9]+).*/\1/p' "$log" | tail -1)
  [[ -n "$peak" ]] || peak=$(sed -nE 's/.* rss: ([0-9]+)Mb.*/\1/p' <<<"$last")
  printf '%-13s %12s %9s %8s %8s %12s %9s\n' "$target" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" \
    "${units:-?}" "${peak:-?}"
done
exit $status
