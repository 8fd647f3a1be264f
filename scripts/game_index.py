#!/usr/bin/env python3
"""Writes game/README.md, the index of the game's scripts, from the first
sentence of each header's opening comment; --check compares instead and also
checks the folders' file-naming rule: a header in a subsystem folder is named
after the one script (class) it declares, while game/state/ holds no script.

Usage: game_index.py [--check] [--root DIR]
"""
import argparse
import pathlib
import re
import sys

NO_SCRIPTS = {"state"}  # shared keys, scene names and formats, named by topic

HEAD = """# The game's scripts

One folder per subsystem; each script is one header/source pair named after its
class, as the game's rules name it. game/state/ holds what the scripts share (the
store's keys, the scene names, the number formats) and no script.
Made by `scripts/game_index.py` from the first sentence of each header's opening
comment: edit the header, then run it (ctest's `game_index` checks it is current).
"""


def summary(header: pathlib.Path) -> str:
    lines = []
    for line in header.read_text().splitlines()[1:]:
        if not line.startswith("//"):
            break
        text = line[2:].strip()
        if not text:
            break
        lines.append(text)
    text = " ".join(lines)
    m = re.search(r"^(.*?)(?<!\.)\.(?!\.)(\s|$)", text)
    return (m.group(1) if m else text).rstrip(" .:")


def problems_and_index(root: pathlib.Path):
    problems, parts = [], [HEAD]
    for folder in sorted(p for p in (root / "game").iterdir() if p.is_dir()):
        headers = sorted(folder.glob("*.h"))
        if not headers:
            continue
        parts.append(f"\n## {folder.name}/\n\n| file | what it does |\n|---|---|\n")
        for h in headers:
            what = summary(h)
            if not what:
                problems.append(f"{h.relative_to(root)}: no opening comment to say what it is")
            if folder.name not in NO_SCRIPTS and not re.search(
                    rf"^(class|struct) {re.escape(h.stem)}\b", h.read_text(), re.M):
                problems.append(f"{h.relative_to(root)}: declares no script named {h.stem}")
            parts.append(f"| `{h.stem}` | {what.replace('|', '/')} |\n")
    return problems, "".join(parts)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parents[1], type=pathlib.Path)
    args = parser.parse_args()
    problems, index = problems_and_index(args.root)
    out = args.root / "game" / "README.md"
    for p in problems:
        print(p)
    if args.check:
        if not out.exists() or out.read_text() != index:
            print("game/README.md is not what scripts/game_index.py makes: run it")
            return 1
    else:
        out.write_text(index)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
