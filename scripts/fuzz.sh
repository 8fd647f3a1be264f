#!/usr/bin/env bash
# Fuzzes the score server's answer readers with libFuzzer.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [WORK_DIR]
# Builds only the protocol sources (no engine), runs each target for the given
# time (default 60 s) and exits non-zero on any crash or sanitizer report.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
work="${2:-$root/../build-fuzz}"
mkdir -p "$work"
cxx="${CXX_FUZZ:-clang++}"
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=undefined -I"$root")
status=0
for target in score_answer post_answer; do
    bin="$work/${target}_fuzz"
    "$cxx" "${flags[@]}" "$root/fuzz/${target}_fuzz.cpp" "$root/game/highscores/score_protocol.cpp" \
        "$root/engine/md5.cpp" -o "$bin"
    corpus="$work/corpus/$target"
    mkdir -p "$corpus" "$work/artifacts/$target"
    echo "== $target: ${seconds}s"
    if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
           -artifact_prefix="$work/artifacts/$target/" "$corpus" "$root/fuzz/seeds/$target" \
           >"$work/$target.log" 2>&1; then
        echo "!! $target failed; see $work/$target.log and $work/artifacts/$target/"
        status=1
    fi
    grep -E "^(stat::number_of_executed_runs|stat::peak_rss_mb)|Done [0-9]+ runs" "$work/$target.log" || true
done
exit $status
