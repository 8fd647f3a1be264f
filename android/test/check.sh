#!/usr/bin/env bash
# Checks a built APK as far as a machine without a device can:
#   bash android/test/check.sh APK BUILD WEB_BUILD    (scripts/android.sh test runs it)
set -uo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
apk="$1" build="$2" web="$3"
platform="$build/platform"
tools_cp="$build/tools:$build/dx:/usr/share/java/asm.jar"
out="$build/check"
rm -rf "$out" && mkdir -p "$out"
status=0
ok() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; status=1; }

echo "== the package"
verify="$(apksigner verify --verbose --min-sdk-version 24 "$apk" 2>&1)"
if grep -q '^Verified using v2 scheme (APK Signature Scheme v2): true' <<<"$verify" &&
   grep -q '^Verified using v3 scheme (APK Signature Scheme v3): true' <<<"$verify"; then
  ok "apksigner verify: signed with schemes v2 and v3"
else
  fail "apksigner verify:"; echo "$verify" | head -10
fi
if zipalign -c -p 4 "$apk" >/dev/null; then ok "zipalign -c -p 4: aligned"; else fail "zipalign -c -p 4: not aligned"; fi
badging="$(aapt dump badging "$apk" 2>&1)"
for want in "package: name='com.duskward.game' versionCode='[0-9]+'" "^sdkVersion:'24'" "^targetSdkVersion:'34'" \
            "^launchable-activity: name='com.duskward.game.GameActivity'" "uses-gl-es: '0x30000'" \
            "uses-feature: name='android.hardware.screen.landscape'" "^application-icon-[0-9]+:'res/mipmap"; do
  grep -qE "$want" <<<"$badging" || fail "aapt dump badging has no line like: $want"
done
perms="$(grep '^uses-permission' <<<"$badging")"
[[ "$perms" == "uses-permission: name='android.permission.INTERNET'" ]] || fail "permissions other than the network: $perms"
((status)) || ok "aapt dump badging: package, SDK levels, launchable landscape activity, GLES 3, network permission only"

echo "== the platform API classes.dex uses"
python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read("classes.dex"))' \
  "$apk" >"$out/classes.dex"
if api="$(java -cp "$tools_cp" ApiCheck "$out/classes.dex" "$platform/current.txt" "$platform/api-versions.xml" 24)"; then
  ok "$api"
else
  fail "the APK's classes.dex:"; echo "$api"
fi
# Planted faults the check must find, and one guarded use it must let through.
for case in "$here"/android/test/api/*/; do
  name="$(basename "$case")" dir="$out/api/$name"
  mkdir -p "$dir/platform" "$dir/classes"
  cp_extra=""
  if [[ -d "$case/platform" ]]; then
    javac -nowarn --release 8 -cp "$build/android.jar" -d "$dir/platform" $(find "$case/platform" -name '*.java')
    cp_extra="$dir/platform:"
  fi
  javac -nowarn --release 8 -cp "$cp_extra$build/android.jar" -d "$dir/classes" "$case"/*.java || { fail "$name: does not compile"; continue; }
  java -cp "$build/dx" com.android.dx.command.Main --dex --min-sdk-version=24 --output="$dir/classes.dex" "$dir/classes"
  want="$(cat "$case/expect")"
  got="$(java -cp "$tools_cp" ApiCheck "$dir/classes.dex" "$platform/current.txt" "$platform/api-versions.xml" 24)"
  code=$?
  if [[ -z "$want" ]]; then
    ((code == 0)) && ok "$name: passes" || { fail "$name: should pass"; echo "$got"; }
  elif ((code != 0)) && grep -qF -- "$want" <<<"$got"; then
    ok "$name: caught ($(grep -F -- "$want" <<<"$got" | head -1 | cut -c1-110))"
  else
    fail "$name: not caught (wanted '$want')"; echo "$got"
  fi
done

echo "== the Activity and its request handler on the JVM"
jvm="$out/jvm"
mkdir -p "$jvm"
if javac -nowarn --release 8 -d "$jvm" $(find "$here/android/test/fake" "$here/android/test/jvm" -name '*.java') \
     "$here"/android/src/com/duskward/game/*.java; then
  java -cp "$jvm" com.duskward.game.AppTest && ok "the request handler's table, pause and resume, Back" || status=1
else
  fail "the JVM test does not compile"
fi

echo "== the phone test in headless Chromium, served by the handler from the APK"
modules="$web/browser-test"
if ! cmp -s "$here/web/test/package-lock.json" "$modules/package-lock.json" 2>/dev/null; then
  modules="$build/browser-test"
  if ! cmp -s "$here/web/test/package-lock.json" "$modules/package-lock.json" 2>/dev/null; then
    rm -rf "$modules" && mkdir -p "$modules"
    cp "$here/web/test/package.json" "$here/web/test/package-lock.json" "$modules/"
    (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
command -v chromium >/dev/null || {
  [[ $(id -u) -ne 0 ]] && s=(sudo) || s=()
  "${s[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends chromium
}
java -cp "$jvm" com.duskward.game.HandlerServer "$apk" >"$out/handler.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null' EXIT
url=""
for _ in $(seq 100); do
  url="$(grep -oE 'http://127.0.0.1:[0-9]+/' "$out/handler.log" | head -1)"
  [[ -n "$url" ]] && break
  sleep 0.1
done
if [[ -z "$url" ]]; then
  fail "the handler server did not start"; cat "$out/handler.log"
else
  NODE_PATH="$modules/node_modules" node "$here/android/test/phone_test.js" "$url" "$out/screenshots" || status=1
fi
kill $server 2>/dev/null
wait $server 2>/dev/null
((status)) && echo "android: checks FAILED" || echo "android: every check passed"
exit $status
