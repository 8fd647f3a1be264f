#!/usr/bin/env bash
# The web build: the game compiled to WebAssembly with Debian's emscripten.
#   bash scripts/web.sh           build, then serve it on 127.0.0.1 and print the address
#   bash scripts/web.sh build     build only (BUILD/site is what a web server serves)
#   bash scripts/web.sh test      build, then check it: the wasm driver plays the
#                                 fingerprint matches byte for byte like the native one,
#                                 and headless Chromium plays matches in the page
#   bash scripts/web.sh bench     whole autoplay matches, wasm against native
#                                 (five rounds, their median), then the page's figures
#   bash scripts/web.sh bench matches   the match timing alone
# Installs the missing Debian packages (apt-get, as root or through sudo) and the
# browser test's npm packages (web/test/package-lock.json). SDL2 and
# SQLite are built from Debian's source packages once and kept in BUILD/third_party.
# Settings: DUSKWARD_WEB_BUILD (BUILD, default build-web), DUSKWARD_WEB_PORT,
# DUSKWARD_NATIVE_DRIVER (a native duskward-driver to compare with; default:
# built in BUILD/native), DUSKWARD_JOBS, DUSKWARD_CHROMIUM, DUSKWARD_BENCH_CORES
# (taskset cores the match timing runs on).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${DUSKWARD_WEB_BUILD:-$here/build-web}"
jobs="${DUSKWARD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
what="${1:-serve}"
case "$what" in serve|build|test|bench) ;; *)
  echo "usage: web.sh [serve|build|test|bench]" >&2; exit 2 ;;
esac

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "web: installing ${missing[*]}"
  local sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# emscripten's own tools run on node and need Debian's JavaScript modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
node_run=(node --no-experimental-fetch)  # node 20's fetch cannot read a wasm file by path

build_web() {
  # tcl: SQLite's makefile writes its single-file source with tclsh.
  # fonttools: pyftsubset cuts the fonts down to the characters the game draws.
  install_missing emscripten tcl cmake ninja-build nlohmann-json3-dev libtinygltf-dev libstb-dev fonts-dejavu-core fonttools
  DUSKWARD_JOBS="$jobs" bash "$here/web/third_party.sh" "$build"
  if [[ ! -f "$build/wasm/build.ninja" ]]; then
    emcmake cmake -S "$here" -B "$build/wasm" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DDUSKWARD_CLIENT=ON -DDUSKWARD_TESTS=OFF -DDUSKWARD_WEB_PREFIX="$build/third_party/prefix" \
      -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node);--no-experimental-fetch" >/dev/null
  fi
  cmake --build "$build/wasm" -j "$jobs"
  # The served folder: the page files and what the build made for them.
  local site="$build/site.tmp"
  rm -rf "$site" && mkdir -p "$site"
  cp "$here"/web/{index.html,match.html,manifest.webmanifest} "$site/"
  cp "$build"/wasm/apps/game/duskward.{js,wasm,data} "$build"/wasm/duskward-driver-web.{js,wasm,data} "$site/"
  node "$here/web/make_icons.js" "$site"
  # The offline copy lists the game's files and changes with them.
  local files id sizes
  files="$(cd "$site" && ls | grep -v -e '^match\.html$' -e '^duskward-driver-web' -e '^page\.js$' | sed 's/.*/"&"/' | paste -sd, -)"
  # The page's download bar counts against the real sizes of what it fetches.
  sizes="$(cd "$site" && for f in duskward.js duskward.wasm duskward.data; do printf '"%s":%s,' "$f" "$(stat -c %s "$f")"; done)"
  id="$(cd "$site" && cat $(ls | sort) "$here/web/page.js" | sha256sum | cut -c1-16)"
  sed -e "s/__BUILD__/$id/" -e "s|__SIZES__|{${sizes%,}}|" "$here/web/page.js" >"$site/page.js"
  sed -e "s/__BUILD__/$id/" -e "s|__FILES__|[\"./\", \"page.js\", $files]|" "$here/web/sw.js" >"$site/sw.js"
  # Pre-compressed copies (brotli, gzip) for the server to send.
  node "$here/web/compress.js" "$site"
  rm -rf "$build/site"
  mv "$site" "$build/site"
  # The node form of the driver, usable wherever a native driver path is taken.
  cat >"$build/duskward-driver" <<WRAP
#!/usr/bin/env bash
exec node --no-experimental-fetch "$build/wasm/apps/duskward-driver.js" "\$@"
WRAP
  chmod +x "$build/duskward-driver"
}

native_driver() {
  if [[ -n "${DUSKWARD_NATIVE_DRIVER:-}" ]]; then
    echo "$DUSKWARD_NATIVE_DRIVER"
    return
  fi
  "$here/scripts/setup.sh" "$build/native" -DCMAKE_BUILD_TYPE=Release -DDUSKWARD_CLIENT=OFF \
    -DDUSKWARD_TESTS=OFF -DDUSKWARD_BENCH=OFF >&2
  echo "$build/native/apps/duskward-driver"
}

# The browser test's npm packages, exactly as locked, outside the source tree.
browser_test_modules() {
  command -v npm >/dev/null || install_missing npm  # a node from elsewhere brings its own
  local modules="$build/browser-test"
  if ! cmp -s "$here/web/test/package-lock.json" "$modules/package-lock.json" 2>/dev/null; then
    rm -rf "$modules" && mkdir -p "$modules"
    cp "$here/web/test/package.json" "$here/web/test/package-lock.json" "$modules/"
    (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

run_tests() {
  local native status=0
  native="$(native_driver)"
  local out="$build/test"
  rm -rf "$out" && mkdir -p "$out/expected"

  echo "== the wasm driver against the native one: scripts/fingerprint.sh, 20 seeds"
  bash "$here/scripts/fingerprint.sh" "$native" 20 >"$out/fingerprint-native.txt"
  bash "$here/scripts/fingerprint.sh" "$build/duskward-driver" 20 >"$out/fingerprint-wasm.txt"
  if cmp -s "$out/fingerprint-native.txt" "$out/fingerprint-wasm.txt"; then
    echo "ok    $(grep -c '^#' "$out/fingerprint-native.txt") matches, every report line the same"
  else
    echo "FAIL  the wasm driver's matches differ from the native driver's:"
    diff "$out/fingerprint-native.txt" "$out/fingerprint-wasm.txt" | head -20
    status=1
  fi

  echo "== headless Chromium"
  install_missing chromium
  # The matches the page plays, answered by the native driver first.
  "$native" --content "$here/content" --autoplay --seed 3 --script <(printf '%s\n' \
    '{"cmd":"seed","value":3}' '{"cmd":"wavematch","scene":"wave0","print":true}') >"$out/expected/wave-seed3.jsonl"
  "$native" --content "$here/content" --autoplay --seed 5 --script <(printf '%s\n' \
    '{"cmd":"battlematch","modo":1,"seed":5,"print":true}') >"$out/expected/battle1-seed5.jsonl"
  browser_test_modules
  NODE_PATH="$build/browser-test/node_modules:$NODE_PATH" node "$here/web/test/browser_test.js" \
    "$build/site" "$out/screenshots" "$out/expected" || status=1
  return $status
}

build_web
case "$what" in
  build) echo "web: built $build/site" ;;
  serve) exec node "$here/web/serve.js" "$build/site" "${DUSKWARD_WEB_PORT:-0}" ;;
  test) run_tests ;;
  bench)
    bash "$here/bench/web/wasm_vs_native.sh" "$(native_driver)" "$build/wasm/apps/duskward-driver.js"
    [[ "${2:-}" == matches ]] && exit 0
    install_missing chromium
    browser_test_modules
    NODE_PATH="$build/browser-test/node_modules:$NODE_PATH" node "$here/bench/web/page_bench.js" "$build/site"
    NODE_PATH="$build/browser-test/node_modules:$NODE_PATH" node "$here/bench/web/phone_bench.js" "$build/site" ;;
esac
