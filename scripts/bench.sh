#!/usr/bin/env bash
# Builds in Release and runs the benchmarks (pass Google Benchmark flags through,
# e.g. --benchmark_filter=Store).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${DUSKWARD_BENCH_BUILD:-$here/build-bench}"
"$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Release -DDUSKWARD_TESTS=OFF
exec "$build/bench/duskward-bench" "$@"
