#!/usr/bin/env bash
# The Android app: the web build in a full-screen WebView, packaged and signed
# with Debian's Android tools (no Gradle, no SDK download).
#   bash scripts/android.sh          build BUILD/duskward.apk
#   bash scripts/android.sh test     build, then check the APK: signature, alignment,
#                                    manifest, the platform API classes.dex uses, the
#                                    Activity on the JVM, and the phone test in headless
#                                    Chromium served by the app's own request handler
# Installs the missing Debian packages; fetches two Debian source packages once
# (the platform's API list and level list, and the dexer's sources) into BUILD/sources.
# Settings: DUSKWARD_ANDROID_BUILD (BUILD, default build-android), DUSKWARD_WEB_BUILD (the
# web build it packages, default build-web: an up-to-date one is reused as it is),
# DUSKWARD_JOBS. Release signing: DUSKWARD_KEYSTORE (a keystore file), DUSKWARD_KEY_ALIAS,
# DUSKWARD_KEYSTORE_PASS and DUSKWARD_KEY_PASS (default: the keystore's) from the
# environment; without DUSKWARD_KEYSTORE a debug key is made in BUILD/debug-key.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${DUSKWARD_ANDROID_BUILD:-$here/build-android}"
web="${DUSKWARD_WEB_BUILD:-$here/build-web}"
what="${1:-build}"
case "$what" in build|test) ;; *) echo "usage: android.sh [build|test]" >&2; exit 2 ;; esac
min_sdk=24 target_sdk=34
framework_res=/usr/share/android-framework-res/framework-res.apk
mkdir -p "$build"
build="$(cd "$build" && pwd)"

install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "android: installing ${missing[*]}"
  local sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "${missing[@]}"
}

# --- the platform's API and the dexer, from Debian's source packages (once)
platform="$build/platform"
fetch_platform() {
  [[ -f "$platform/current.txt" && -f "$platform/api-versions.xml" && -d "$platform/dx-src" ]] && return 0
  local src="$build/sources" apt_dir="$build/sources/apt"
  mkdir -p "$src" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/none"
  local apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
                  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                  -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
  local need=()
  for p in android-platform-frameworks-base android-platform-tools; do
    compgen -G "$src/${p}_*.orig.tar.*" >/dev/null || need+=("$p")
  done
  if ((${#need[@]})); then
    # A private apt set-up that knows only the source entry: the machine's own is left alone.
    local uri
    uri="$(grep -hsE '^(URIs:|deb )' /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
           grep -v security | grep -oE 'https?://[^ ]*debian[^ ]*' | head -1 || true)"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${uri:-http://deb.debian.org/debian} bookworm main" \
      >"$apt_dir/sources.list"
    echo "android: fetching Debian source packages: ${need[*]}"
    apt-get "${apt_opts[@]}" -qq update
    (cd "$src" && apt-get "${apt_opts[@]}" -qq source --download-only "${need[@]}")
  fi
  local tmp="$platform.tmp"
  rm -rf "$tmp" && mkdir -p "$tmp"
  tar -xf "$(ls "$src"/android-platform-frameworks-base_*.orig.tar.* | sort | tail -1)" -C "$tmp" api/current.txt
  tar -xf "$(ls "$src"/android-platform-tools_*.orig.tar.* | sort | tail -1)" -C "$tmp" --strip-components=1 \
    --wildcards '*/dalvik/dx/src/*' '*/development/sdk/api-versions.xml'
  mv "$tmp/api/current.txt" "$tmp/development/sdk/api-versions.xml" "$tmp/"
  mv "$tmp/dalvik/dx/src" "$tmp/dx-src"
  rm -rf "$tmp/api" "$tmp/development" "$tmp/dalvik" "$platform"
  mv "$tmp" "$platform"
}

# Rebuilt when its inputs change: STAMP_FILE, then the inputs.
fresh() {
  local stamp="$1"; shift
  local want
  want="$(cat "$@" | sha256sum | cut -c1-16)"
  [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]] && return 0
  echo "$want" >"$stamp.want"
  return 1
}
stamped() { mv "$1.want" "$1"; }

asm_jar=/usr/share/java/asm.jar
tools_cp="$build/tools:$build/dx:$asm_jar"
build_tools() {
  if ! fresh "$build/dx.stamp" "$platform/dx-src/com/android/dx/command/Main.java"; then
    echo "android: building the dexer from its sources"
    rm -rf "$build/dx" && mkdir -p "$build/dx"
    find "$platform/dx-src" -name '*.java' >"$build/dx-sources.txt"
    javac -nowarn -encoding UTF-8 --release 8 -d "$build/dx" @"$build/dx-sources.txt" 2>&1 | grep -v '^Note:' || true
    [[ -f "$build/dx/com/android/dx/command/Main.class" ]] || { echo "android: the dexer did not build" >&2; exit 1; }
    stamped "$build/dx.stamp"
  fi
  if ! fresh "$build/tools.stamp" "$here"/android/tools/*.java "$platform/current.txt"; then
    rm -rf "$build/tools" && mkdir -p "$build/tools"
    javac -nowarn -encoding UTF-8 -d "$build/tools" -cp "$build/dx:$asm_jar" "$here"/android/tools/*.java
    java -cp "$tools_cp" StubJar "$platform/current.txt" "$build/android.jar"
    stamped "$build/tools.stamp"
  fi
}

dex() {  # OUT.dex CLASS_DIR
  java -cp "$build/dx" com.android.dx.command.Main --dex --min-sdk-version="$min_sdk" --output="$1" "$2"
}

api_check() {  # DEX
  java -cp "$tools_cp" ApiCheck "$1" "$platform/current.txt" "$platform/api-versions.xml" "$min_sdk"
}

# --- signing: a release key from the environment, else a debug key of this build folder
sign() {  # IN OUT
  local ks alias ks_pass key_pass=()
  if [[ -n "${DUSKWARD_KEYSTORE:-}" ]]; then
    ks="$DUSKWARD_KEYSTORE" alias="${DUSKWARD_KEY_ALIAS:-}"
    [[ -f "$ks" ]] || { echo "android: DUSKWARD_KEYSTORE names no file ($ks)" >&2; exit 1; }
    [[ -n "$alias" && -n "${DUSKWARD_KEYSTORE_PASS:-}" ]] || {
      echo "android: a release key needs DUSKWARD_KEY_ALIAS and DUSKWARD_KEYSTORE_PASS in the environment" >&2; exit 1; }
    ks_pass=env:DUSKWARD_KEYSTORE_PASS
    key_pass=()
    [[ -n "${DUSKWARD_KEY_PASS:-}" ]] && key_pass=(--key-pass env:DUSKWARD_KEY_PASS)
    echo "android: signing with the release key '$alias' from $ks"
  else
    local dir="$build/debug-key"
    ks="$dir/debug.keystore" alias=debug
    if [[ ! -f "$ks" ]]; then
      # A random password kept beside the key (this folder only), handed over by file.
      mkdir -p "$dir" && chmod 700 "$dir"
      (umask 077 && head -c 24 /dev/urandom | base64 | tr -d '/+=' >"$dir/password")
      DUSKWARD_DEBUG_PASS="$(cat "$dir/password")" keytool -genkeypair -keystore "$ks" -storetype PKCS12 \
        -storepass:env DUSKWARD_DEBUG_PASS -alias debug -keyalg RSA -keysize 2048 -validity 10000 \
        -dname "CN=Duskward debug" >/dev/null 2>&1
    fi
    ks_pass="file:$dir/password" key_pass=()  # the key's password is the keystore's
    echo "android: signing with a DEBUG key ($ks): fine for adb install, not for a store (set DUSKWARD_KEYSTORE)"
  fi
  apksigner sign --ks "$ks" --ks-key-alias "$alias" --ks-pass "$ks_pass" "${key_pass[@]}" \
    --min-sdk-version "$min_sdk" --v1-signing-enabled false --v2-signing-enabled true --v3-signing-enabled true \
    --out "$2" "$1"
}

build_apk() {
  # xz-utils: one source package comes as .tar.xz.
  install_missing aapt zipalign apksigner android-framework-res libasm-java default-jdk-headless xz-utils
  fetch_platform
  build_tools
  # The web build: its own script, which only rebuilds what changed.
  DUSKWARD_WEB_BUILD="$web" bash "$here/scripts/web.sh" build
  local t0=$SECONDS out="$build/apk"
  rm -rf "$out" && mkdir -p "$out/classes" "$out/assets" "$out/res/mipmap-xxxhdpi"
  javac -Xlint:all -Xlint:-options -Werror -encoding UTF-8 --release 8 -cp "$build/android.jar" \
    -d "$out/classes" "$here"/android/src/com/duskward/game/*.java
  dex "$out/classes.dex" "$out/classes"
  # The page's files only: no test page, no test driver, no service worker.
  (cd "$web/site" && cp index.html page.js manifest.webmanifest duskward.js duskward.wasm duskward.data \
    icon-192.png icon-512.png "$out/assets/")
  # The launcher icon is the game's own: the legacy one as it is, the adaptive one's layer full bleed.
  cp "$web/site/icon-192.png" "$out/res/mipmap-xxxhdpi/ic_launcher.png"
  cp "$web/site/icon-512.png" "$out/res/mipmap-xxxhdpi/ic_launcher_layer.png"
  local count version
  count="$(git -C "$here" rev-list --count HEAD 2>/dev/null || echo 1)"
  version="0.$count ($(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo local))"
  aapt package -f -M "$here/android/AndroidManifest.xml" -S "$here/android/res" -S "$out/res" --auto-add-overlay \
    -A "$out/assets" -I "$framework_res" -F "$out/unsigned.apk" \
    --version-code "$count" --version-name "$version" --min-sdk-version "$min_sdk" --target-sdk-version "$target_sdk"
  (cd "$out" && aapt add -f unsigned.apk classes.dex >/dev/null)
  zipalign -f -p 4 "$out/unsigned.apk" "$out/aligned.apk"
  sign "$out/aligned.apk" "$build/duskward.apk.tmp"
  mv "$build/duskward.apk.tmp" "$build/duskward.apk"
  rm -f "$build/duskward.apk.tmp.idsig"
  echo "android: built $build/duskward.apk (versionCode $count, $(( $(stat -c %s "$build/duskward.apk") / 1024 )) KiB," \
       "packaged in $((SECONDS - t0)) s)"
}

build_apk
[[ "$what" == test ]] || exit 0
exec bash "$here/android/test/check.sh" "$build/duskward.apk" "$build" "$web"
