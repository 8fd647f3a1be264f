#!/usr/bin/env python3
"""The include rules of the layers: each top-level folder may include only itself
and the layers below it, nothing under the client includes a window or graphics
header, and a game script includes another script's header only within one class
hierarchy. Prints every include that breaks them; exit status 1 if any.

Usage: check_layers.py [--root DIR]
"""
import argparse
import pathlib
import re
import sys

# Who may include whom. A folder not named here (tests, bench, fuzz) may include
# anything; a layer not listed in its own entry may never be included by it.
ALLOWED = {
    "base": {"base"},
    "protocol": {"protocol", "base"},
    "engine": {"engine", "base"},
    "kit": {"kit", "engine", "base"},
    "game": {"game", "kit", "engine", "protocol", "base"},
    "client": {"client", "kit", "engine", "base"},
    "server": {"server", "protocol", "base"},
    "apps": {"apps", "client", "game", "kit", "engine", "protocol", "server", "base"},
    "web": {"web", "apps", "client", "game", "kit", "engine", "protocol", "base"},
    "android": {"android", "apps", "client", "game", "kit", "engine", "protocol", "base"},
}
PROJECT = set(ALLOWED) | {"tests", "bench", "fuzz", "content"}
# Window, graphics and audio headers: the client's and the apps' business only.
PRESENTATION = re.compile(r"^(SDL[^/]*\.h|SDL2/|GL/|GLES\d*/|EGL/|epoxy/)")
NO_PRESENTATION = {"base", "protocol", "engine", "kit", "game", "server"}

# Game scripts talk through store keys and scene wiring; one includes another's
# header only where the two are one class hierarchy (or share a base).
SHARED_GAME = ("game/state/", "game/debug/")
SCRIPT_PAIRS = {
    ("MUDARPLAYER", "AppearanceParts"), ("MUDARPLAYER2", "AppearanceParts"),
    ("HighScoresuGUI", "HighScores"), ("HighScoresuGUI", "RowItemuGUI"),
    ("ChangeCircle", "WorldCircle"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".c", ".inl"}


def violations(root: pathlib.Path):
    for path in sorted(root.rglob("*")):
        if path.suffix not in SOURCES or not path.is_file():
            continue
        rel = path.relative_to(root)
        if any(part.startswith("build") or part in ("node_modules", ".git") for part in rel.parts):
            continue
        layer = rel.parts[0]
        if layer not in ALLOWED:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(2)
            top = target.split("/", 1)[0]
            if "/" in target and top in PROJECT and top not in ALLOWED[layer]:
                yield f"{rel}:{number}: includes {target}: {layer}/ may include only " + ", ".join(
                    sorted(ALLOWED[layer]))
            elif layer in NO_PRESENTATION and PRESENTATION.match(target):
                yield f"{rel}:{number}: includes {target}: {layer}/ has no window or graphics dependency"
            elif layer == "game" and top == "game" and not target.startswith(SHARED_GAME):
                own, other = path.stem, pathlib.PurePath(target).stem
                if own != other and (own, other) not in SCRIPT_PAIRS:
                    yield (f"{rel}:{number}: includes {target}: a game script includes another's header only "
                           "within one class hierarchy")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parents[2], type=pathlib.Path)
    args = parser.parse_args()
    found = list(violations(args.root))
    for v in found:
        print(v)
    if found:
        print(f"{len(found)} include(s) against the layer rules")
        return 1
    print("the includes keep to the layer rules")
    return 0


if __name__ == "__main__":
    sys.exit(main())
