#!/usr/bin/env bash
# The Android app's figures: the time to build the APK from a fresh clone (the
# web build and the fetched sources included; Debian packages and the compiler
# cache as the machine has them), the APK's size, and the first frame of the
# intro in headless Chromium with every file served by the app's request handler.
#   bash bench/android/apk_bench.sh [RUNS]   (RUNS: page loads for the first frame, default 5)
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
runs="${1:-5}"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/duskward-apk-bench.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
git clone -q --no-local "$here" "$tmp/clone"
t0=$(date +%s%N)
(cd "$tmp/clone" && bash scripts/android.sh build) >"$tmp/build.log" 2>&1 || { tail -20 "$tmp/build.log"; exit 1; }
t1=$(date +%s%N)
apk="$tmp/clone/build-android/duskward.apk"
ms=$(( (t1 - t0) / 1000000 ))
echo "build from a fresh clone: $((ms / 1000)).$(printf '%03d' $((ms % 1000))) s"
echo "APK size: $(stat -c %s "$apk") bytes ($(( $(stat -c %s "$apk") / 1024 )) KiB; goal 6 MB)"
build="$tmp/clone/build-android"
jvm="$tmp/jvm"
mkdir -p "$jvm"
javac -nowarn --release 8 -d "$jvm" $(find "$here/android/test/fake" "$here/android/test/jvm" -name '*.java') \
  "$here"/android/src/com/duskward/game/*.java
java -cp "$jvm" com.duskward.game.HandlerServer "$apk" >"$tmp/handler.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do grep -q 'handler at' "$tmp/handler.log" && break; sleep 0.1; done
url="$(grep -oE 'http://127.0.0.1:[0-9]+/' "$tmp/handler.log" | head -1)"
modules="$tmp/clone/build-web/browser-test"
[[ -d "$modules/node_modules" ]] || { mkdir -p "$modules"; cp "$here"/web/test/package{,-lock}.json "$modules/";
                                       (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error); }
NODE_PATH="$modules/node_modules" node "$here/android/test/phone_test.js" "$url" "$tmp/shots" --intro "$runs" |
  grep 'first frame' | sort -t: -k2 -n | awk '{a[NR]=$0} END {print "median of " NR ": " a[int((NR+1)/2)]}'
