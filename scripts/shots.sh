#!/usr/bin/env bash
# The README's side-by-side screenshots, each one reproducible: a fixed save,
# seed and number of 1/60 s frames, taken by the desktop client under Xvfb at
# a phone's two shapes, 2400x1080 at 400 dpi (OUT_DIR/NAME.png) and 844x390 at
# 153 dpi (OUT_DIR/phone-NAME.png). The matches are played by the autoplay.
# Usage: scripts/shots.sh BUILD_DIR OUT_DIR [NAME...]   (NAME: menu team wave battle death board)
set -euo pipefail
build="$(cd "${1:?usage: shots.sh BUILD_DIR OUT_DIR [NAME...]}" && pwd)"
mkdir -p "${2:?usage: shots.sh BUILD_DIR OUT_DIR [NAME...]}"
out="$(cd "$2" && pwd)"
shift 2
game="$build/apps/game/duskward"
driver="$build/apps/duskward-driver"
for exe in "$game" "$driver"; do
  [[ -x "$exe" ]] || { echo "shots: no $exe (build the client: scripts/setup.sh $build)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "shots: xvfb-run is missing (scripts/setup.sh installs it)" >&2; exit 1; }

# name | scene | seed | frames | the client's own options | what the save holds beyond a player's first run
shots=(
  "menu|menu|1|120||"
  "team|menu|1|120|--press Canvas/Home/MenuPanel/Equip|suportehero0=1 suportehero1=2 suportehero2=3"
  "wave|wave0|5|2100|--touch --autoplay|"
  "battle|gameplay|1|1450|--touch --autoplay|"
  "death|gameplayzombie|3|1308|--touch --autoplay|"
  "board|rank|1|60||CurrentScore=120 CurrentScore2=1"
)
shapes=("2400 1080 400 " "844 390 153 phone-")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The player's settings: the first match's hints already seen, so they do not cover the shots.
mkdir -p "$work/config"
echo '{"hints_seen": "7"}' >"$work/config/settings.json"

# A save after the first-run grant (level 1, heroes 1 to 3 owned, hero 1 in use), written by the driver.
save() {
  local file="$1"; shift
  {
    for kv in level=1 hero=1 block1=2 block2=2 block3=2 tutorial=1 "$@"; do
      echo "{\"cmd\":\"set\",\"key\":\"${kv%%=*}\",\"value\":${kv#*=}}"
    done
    echo '{"cmd":"flush"}'
  } | "$driver" --store "$file" >/dev/null
}

want=" $* "
taken=0
for entry in "${shots[@]}"; do
  IFS='|' read -r name scene seed frames options keys <<<"$entry"
  [[ $# -eq 0 || "$want" == *" $name "* ]] || continue
  for shape in "${shapes[@]}"; do
    read -r w h dpi prefix <<<"$shape"
    file="$out/$prefix$name.png"
    store="$work/$prefix$name.sqlite"
    # shellcheck disable=SC2086 # the keys and options are words
    save "$store" $keys
    echo "shots: $prefix$name.png ($scene, seed $seed, $frames frames, ${w}x$h at $dpi dpi)"
    # shellcheck disable=SC2086
    DUSKWARD_CONFIG_DIR="$work/config" SDL_AUDIODRIVER=dummy \
      xvfb-run -a -s "-screen 0 $((w + 40))x$((h + 40))x24 -dpi $dpi" \
      "$game" --store "$store" --scene "$scene" --seed "$seed" --width "$w" --height "$h" --dpi "$dpi" \
      --frames "$frames" --screenshot "$file" $options >"$work/log" 2>&1 ||
      { cat "$work/log" >&2; echo "shots: $prefix$name.png failed" >&2; exit 1; }
    [[ -s "$file" ]] || { echo "shots: $file was not written" >&2; exit 1; }
    taken=$((taken + 1))
  done
done
((taken)) || { echo "shots: no shot is called ${*}" >&2; exit 1; }
echo "shots: $taken screenshots in $out"
