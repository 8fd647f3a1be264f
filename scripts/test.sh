#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${DUSKWARD_TEST_BUILD:-$here/build-test}"
"$here/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DDUSKWARD_SANITIZE=ON -DDUSKWARD_BENCH=OFF \
  -DDUSKWARD_WERROR=ON
# Headless: no window, no sound card; the client's smoke test renders offscreen.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build" --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 600
