#!/usr/bin/env bash
# Runs benchmarks one by one pinned to a core and prints the machine's load
# beside each figure: on a shared machine the figures are upper bounds.
# Usage: bench/pinned.sh BENCH_BINARY CORE REGEX [REGEX...] (one run per matching benchmark)
set -euo pipefail
bin="${1:?usage: pinned.sh BENCH_BINARY CORE REGEX...}"
core="${2:?core}"
shift 2
for re in "$@"; do
  for name in $("$bin" --benchmark_list_tests --benchmark_filter="$re"); do
    load="$(cut -d' ' -f1-3 /proc/loadavg)"
    line="$(taskset -c "$core" "$bin" --benchmark_filter="^${name}\$" --benchmark_repetitions="${REPS:-3}" \
      --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '^BM_' | grep -vE '_(mean|stddev|cv)\b' | tail -1)"
    printf '%-100s load %s\n' "$line" "$load"
  done
done
