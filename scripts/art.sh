#!/usr/bin/env bash
# Rebuilds the .glb assets from their scripts under content/art/ with Blender
# (headless) and compares them with the committed ones; --write replaces them.
# Blender is too heavy for CI, which validates and loads the committed files.
# Usage: scripts/art.sh [--write]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# The maps' scripts encode their textures with Pillow (python3-pil, for Blender's Python: Debian's).
if ! command -v blender >/dev/null || ! dpkg-query -W -f='${Status}' python3-pil 2>/dev/null | grep -q "install ok installed"; then
  echo "art: installing blender and python3-pil"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends blender python3-pil
fi
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# Every script that builds files (worldlib.py is the maps' shared part; compare and preview are tools).
for script in "$here"/content/art/figures.py "$here"/content/art/yard.py "$here"/content/art/village.py; do
  echo "art: $(basename "$script")"
  blender -b --factory-startup --python-exit-code 1 --python "$script" -- "$out" >"$out/log.txt" 2>&1 ||
    { cat "$out/log.txt"; exit 1; }
done
ls -l "$out"/*.glb
if [[ "${1:-}" == "--write" ]]; then
  cp "$out"/*.glb "$here/content/art/"
  echo "art: written to content/art/"
else
  python3 "$here/content/art/compare_glb.py" "$here/content/art" "$out"
fi
