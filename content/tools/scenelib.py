"""Shared builders of the scene generators, and the one way they write files.

A generator is a module with a function `build()` that returns the files it
owns as {"scenes/NAME.json" or "templates/NAME.json": document}, and ends with
`scenelib.main(__file__, build)`. `main` stamps each document's comment
with the generator's name, refuses to write anything while a component type
is not a script class registered under engine/, kit/ or game/ of the source
tree, and writes the files in one layout (see `dumps`).

Every generator takes `--content DIR` (where to write, default content/) and
`--source DIR` (the repository whose scripts are looked up, default this one).
"""
import argparse
import json
import os
import re
import sys

TOOLS = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(TOOLS))

WHITE = [1, 1, 1, 1]
# The player's hero moves at its roster speed times this (1.2 m/s reads 4.8 m/s):
# a yard crossed in seconds, as a phone shooter plays, each hero's ratio kept.
HERO_SPEED_SCALE = 4.0
SHAPES = ("box", "sphere", "capsule", "cylinder", "plane", "cone", "roof", "rock")
ALIGNMENTS = ("left", "centre", "right")  # by text()'s `align` numbers

# The hero roster: name, speed m/s, melee damage, fire damage, fire distance m, health, regeneration/s.
ROSTER = {
    1: ("Ranger", 1.2, 50, 35, 40, 700, 5),
    2: ("Jimmy", 1.2, 20, 25, 50, 700, 4),
    3: ("Khatani", 1.3, 70, 140, 1000, 450, 2),
    4: ("Metalbird", 1.0, 35, 35, 200, 1000, 1),
    5: ("Vulture", 1.2, 50, 15, 200, 600, 3),
    6: ("Spider", 1.3, 35, 70, 120, 800, 6),
    7: ("Shynna", 1.5, 100, 35, 170, 700, 3),
}

# The roster's looks, hero number -> (body colour, accent colour, weapon, build):
# the one source of how a hero looks, on every screen and in every match.
HERO_LOOKS = {
    1: ([0.3, 0.45, 0.25, 1], [0.75, 0.6, 0.35, 1], "rifle", 1.0),    # Ranger
    2: ([0.2, 0.35, 0.65, 1], [0.9, 0.9, 0.95, 1], "pistol", 1.0),    # Jimmy
    3: ([0.55, 0.25, 0.2, 1], [0.15, 0.15, 0.15, 1], "sniper", 0.95),  # Khatani
    4: ([0.5, 0.52, 0.58, 1], [0.95, 0.55, 0.1, 1], "cannon", 1.25),  # Metalbird
    5: ([0.15, 0.15, 0.18, 1], [0.7, 0.1, 0.15, 1], "blade", 1.0),    # Vulture
    6: ([0.35, 0.12, 0.4, 1], [0.3, 0.85, 0.7, 1], "rifle", 1.05),    # Spider
    7: ([0.85, 0.85, 0.9, 1], [0.25, 0.65, 0.95, 1], "blade", 0.95),  # Shynna
}
# How tall a hero's parts reach (the head's top) as the roster draws them.
FIGURE_HEIGHT = 1.96
TROUSERS = [0.2, 0.2, 0.22, 1]
SKIN = [0.86, 0.7, 0.58, 1]


def hero_parts(n, lite=False, height=FIGURE_HEIGHT):
    """Hero n's body as meshes, for a figure `height` tall: every figure of the
    hero (menu, team screen, match) reads the same look from them. `lite`
    keeps four parts (small figures)."""
    body, accent, weapon, b = HERO_LOOKS[n]
    k = height / FIGURE_HEIGHT

    def scaled(v):
        return list(v) if k == 1 else [round(x * k, 4) for x in v]

    def part(name, shape, size, colour, position, figure):
        return obj(name, [mesh(shape, scaled(size), colour, part=figure)], position=scaled(position))
    if lite:
        return [
            part("Legs", "capsule", [0.45 * b, 0.9, 0.35 * b], TROUSERS, [0, 0.45, 0], "legs"),
            part("Torso", "box", [0.7 * b, 0.7, 0.35 * b], body, [0, 1.2, 0], "body"),
            part("Head", "sphere", [0.34, 0.36, 0.34], SKIN, [0, 1.78, 0], "head"),
            part("Band", "box", [0.36, 0.08, 0.36], accent, [0, 1.86, 0], "gear"),
        ]
    kids = [
        part("Legs", "capsule", [0.45 * b, 0.9, 0.35 * b], TROUSERS, [0, 0.45, 0], "legs"),
        part("Torso", "box", [0.6 * b, 0.7, 0.35 * b], body, [0, 1.2, 0], "body"),
        part("Belt", "box", [0.62 * b, 0.08, 0.37 * b], accent, [0, 0.88, 0], "belt"),
        part("Head", "sphere", [0.34, 0.36, 0.34], SKIN, [0, 1.78, 0], "head"),
        part("Band", "box", [0.36, 0.08, 0.36], accent, [0, 1.86, 0], "gear"),
        part("ArmL", "capsule", [0.16, 0.6, 0.16], body, [-0.42 * b, 1.15, 0], "arm"),
        part("ArmR", "capsule", [0.16, 0.6, 0.16], body, [0.42 * b, 1.15, 0], "arm"),
    ]
    if weapon == "cannon":
        kids.append(part("Pack", "box", [0.5, 0.6, 0.3], [0.3, 0.3, 0.32, 1], [0, 1.25, -0.3], "gear"))
    return kids


# ----------------------------------------------------------------- builders


def obj(name, components=None, children=None, active=None, position=None,
        rotation=None, scale=None, tag=None, template=None, comment=None):
    o = {"name": name}
    if comment:
        o["comment"] = comment
    if template:
        o["template"] = template
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = position
    if rotation is not None:
        o["rotation"] = rotation
    if scale is not None:
        o["scale"] = scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


# What a character's mesh is of its body (MeshRenderer.part, client/figure.h).
BODY_PARTS = ("body", "legs", "arm", "belt", "head", "gear")
# A character's mesh that stands in for an effect the client draws itself (its death's blood): hidden there.
EFFECT_PART = "effect"


# What a mesh is made of where shots land and feet fall (MeshRenderer.surface, client/surfaces.h).
SURFACES = ("grass", "dirt", "wood", "stone", "flesh")


def mesh(shape, size, color, emissive=False, part=None, surface=None):
    """A MeshRenderer; `shape` is one of SHAPES' names, `part` one of BODY_PARTS
    for a mesh of a character's body, `surface` one of SURFACES."""
    assert shape in SHAPES, shape
    assert part is None or part in BODY_PARTS or part == EFFECT_PART, part
    assert surface is None or surface in SURFACES, surface
    m = {"type": "MeshRenderer", "shape": shape, "size": list(size), "color": list(color)}
    if emissive:
        m["emissive"] = True
    if part:
        m["part"] = part
    if surface:
        m["surface"] = surface
    return m


# The picture each of our sprites shows (Image.icon, client/icons.h), with a
# portrait's hero; a sprite not named here is a panel or a bar in its look.
SPRITE_ICONS = {s: (s, None) for s in ("star", "potion", "elixir", "gift", "heart", "skull", "tick", "slot_none",
                                       "slot_melee", "slot_pistol", "slot_large", "frame", "portrait")}
SPRITE_ICONS["minimap_frame"] = ("frame", None)
SPRITE_ICONS.update({"portrait_hero%d" % n: ("portrait", n) for n in ROSTER})


def widget(kind, anchor, offset, size, color=WHITE, pivot=None, **fields):
    """A widget laid out in 1280x720 reference pixels: anchor and pivot are
    fractions of the parent rectangle (y up), offset and size pixels. An image
    says which picture its sprite is (SPRITE_ICONS)."""
    w = {"type": kind, "anchor": list(anchor), "offset": list(offset), "size": list(size), "color": list(color)}
    if pivot is not None:
        w["pivot"] = list(pivot)
    w.update(fields)
    if kind == "Image" and fields.get("sprite") in SPRITE_ICONS:
        icon, hero = SPRITE_ICONS[fields["sprite"]]
        w.setdefault("icon", icon)
        if hero:
            w.setdefault("hero", hero)
    return w


def text(t, anchor=(0.5, 0.5), offset=(0, 0), size=(300, 40), font=24, color=WHITE, align=1, pivot=None):
    return widget("Text", anchor, offset, size, color, pivot, text=t, fontSize=font,
                  alignment=ALIGNMENTS[align])


def image(sprite, anchor=(0.5, 0.5), offset=(0, 0), size=(100, 100), color=WHITE, pivot=None):
    fields = {"sprite": sprite} if sprite else {}
    return widget("Image", anchor, offset, size, color, pivot, **fields)


# ----------------------------------------------------------------- copies of templates
# The scene loader's overrides (engine/data/scene_loader.h), on definitions: `expand`
# is what a copy stands for, `instance` finds the copy that stands for a given
# definition.

_PLACEMENT = ("tag", "active", "position", "rotation", "scale")


_OBJECT_KEYS = ("name", "tag", "active", "position", "rotation", "scale", "components", "children", "template",
                "overrides", "comment")


def _set_fields(target, change, keys):
    """Every key of `change` outside `keys` names a component of `target`: set its fields."""
    for ctype, fields in change.items():
        if ctype not in keys:
            have = next(h for h in target["components"] if h["type"] == ctype)
            have.update({k: v for k, v in fields.items() if k != "comment"})


def _same(a, b):
    return json.dumps(a, sort_keys=True) == json.dumps(b, sort_keys=True)


def _strip_comments(d):
    if isinstance(d, dict):
        return {k: _strip_comments(v) for k, v in d.items() if k != "comment"}
    if isinstance(d, list):
        return [_strip_comments(v) for v in d]
    return d


def _child(d, path):
    for part in path.split("/"):
        d = next(c for c in d.get("children", []) if c["name"] == part)
    return d


def expand(d, templates):
    """The plain definition (no "template", no "overrides") that `d` stands for."""
    d = json.loads(json.dumps(d))
    if "template" not in d:
        d["children"] = [expand(c, templates) for c in d.get("children", [])]
        if not d["children"]:
            del d["children"]
        return d
    out = expand(templates[d["template"]], templates)
    out["name"] = d.get("name", d["template"])
    _set_fields(out, d, _OBJECT_KEYS)
    for path, change in sorted(d.get("overrides", {}).items()):
        target = _child(out, path)
        for k in _PLACEMENT:
            if k in change:
                target[k] = change[k]
        _set_fields(target, change, _PLACEMENT + ("children", "comment"))
        kids = [expand(c, templates) for c in change.get("children", [])]
        if kids:
            target["children"] = target.get("children", []) + kids
    for k in _PLACEMENT:
        if k in d:
            out[k] = d[k]
    if d.get("components"):
        out["components"] = out.get("components", []) + d["components"]
    kids = [expand(c, templates) for c in d.get("children", [])]
    if kids:
        out["children"] = out.get("children", []) + kids
    return out


class _Unlike(Exception):
    """`full` is not `base` with overrides (a part missing or in another order)."""


def _overrides(base, full, rel, out, parts):
    change = {}
    for k in _PLACEMENT:
        if not _same(base.get(k), full.get(k)):
            if k not in full:
                raise _Unlike(rel)
            change[k] = full[k]
    bc, fc = base.get("components", []), full.get("components", [])
    types = [c["type"] for c in bc]
    if types != [c["type"] for c in fc] or len(set(types)) != len(types):
        raise _Unlike(rel)
    for b, f in zip(bc, fc):
        if any(k not in f for k in b if k != "comment"):
            raise _Unlike(rel)
        diff = {k: v for k, v in f.items() if k not in ("type", "comment") and not _same(b.get(k), v)}
        if diff:
            change[f["type"]] = diff
    bk, fk = base.get("children", []), full.get("children", [])
    if len(fk) < len(bk) or [c["name"] for c in bk] != [c["name"] for c in fk[:len(bk)]]:
        raise _Unlike(rel)
    for b, f in zip(bk, fk):
        _overrides(b, f, b["name"] if rel == "." else rel + "/" + b["name"], out, parts)
    if len(fk) > len(bk):
        change["children"] = [smallest(c, parts) for c in fk[len(bk):]]
    if change:
        out[rel] = change


def _copy_of(name, full, base, parts):
    ovr = {}
    _overrides(base, full, ".", ovr, parts)
    inst = {"name": full["name"], "template": name}
    inst.update(ovr.pop(".", {}))  # the copy's own keys
    if ovr:
        inst["overrides"] = dict(sorted(ovr.items()))
    return inst


def smallest(full, parts):
    """`full` as it stands, or as a copy of the template in `parts` (name:
    definition) that writes it shortest."""
    best, size = full, len(json.dumps(full))
    for name, base in parts.items():
        try:
            inst = _copy_of(name, full, base, parts)
        except _Unlike:
            continue
        if len(json.dumps(inst)) < size:
            best, size = inst, len(json.dumps(inst))
    return best


def instance(full, template, templates):
    """A copy of `templates[template]` with the overrides that make it `full`;
    the other entries of `templates` may serve for the children it adds.
    Checked: the copy stands for exactly `full`."""
    base = expand(templates[template], templates)
    parts = {n: expand(t, templates) for n, t in templates.items() if n != template}
    inst = _copy_of(template, full, base, parts)
    if not _same(_strip_comments(expand(inst, templates)), _strip_comments(expand(full, templates))):
        raise AssertionError("the copy of '%s' does not stand for %s" % (template, full["name"]))
    return inst


# ----------------------------------------------------------------- writing


def dumps(doc, width=100):
    """JSON with one line for every part that fits in `width` columns (a
    component, a position, a short object) and one space of indent per level:
    small diffs, and little for the loader to skip."""
    def fmt(v, indent):
        flat = json.dumps(v, ensure_ascii=False)
        if not isinstance(v, (dict, list)) or not v or indent + len(flat) <= width:
            return flat
        pad = " " * (indent + 1)
        if isinstance(v, dict):
            items = ["%s%s: %s" % (pad, json.dumps(k, ensure_ascii=False), fmt(x, indent + 1)) for k, x in v.items()]
            return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
        return "[\n" + ",\n".join(pad + fmt(x, indent + 1) for x in v) + "\n" + " " * indent + "]"
    return fmt(doc, 0) + "\n"


def generated_by(generator):
    return "Generated by content/tools/%s." % os.path.basename(generator)


def stamp(doc, generator):
    """The document with its comment naming the generator."""
    mark = generated_by(generator)
    comment = doc.get("comment", "").rstrip()
    if mark not in comment:
        if comment and not comment.endswith("."):
            comment += "."
        comment = (comment + " " + mark).strip()
    out = {"comment": comment}
    out.update((k, v) for k, v in doc.items() if k != "comment")
    return out


# ----------------------------------------------------------------- script classes

_PLAIN = re.compile(r"DW_COMPONENT\(\s*((?:[A-Za-z_]\w*::)*[A-Za-z_]\w*)\s*\)")
_NAMED = re.compile(r"DW_COMPONENT_NAMED\(\s*(?:[A-Za-z_]\w*::)*[A-Za-z_]\w*\s*,\s*\"([^\"]+)\"\s*\)")


def registered_types(source):
    """Every component type name a scene file may use, from the registrations
    under engine/, kit/ and game/ of `source`."""
    names = set()
    for layer in ("engine", "kit", "game"):
        for folder, _, files in os.walk(os.path.join(source, layer)):
            for f in files:
                if f.endswith(".h"):
                    with open(os.path.join(folder, f), encoding="utf-8") as fh:
                        text = fh.read()
                    names.update(m.group(1) for m in _PLAIN.finditer(text))
                    names.update(m.group(1) for m in _NAMED.finditer(text))
    names.discard("T")  # the macro's own definition
    return names


def component_types(doc):
    """Every component type a document names (objects, templates, overrides)."""
    found = []

    def walk(v):
        if isinstance(v, dict):
            for k, x in v.items():
                if k == "components" and isinstance(x, list):
                    found.extend(c["type"] for c in x if isinstance(c, dict) and isinstance(c.get("type"), str))
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)
    walk(doc)
    return found


def unknown_types(files, source):
    """{type: [file, ...]} for every component type no script class registers."""
    known = registered_types(source)
    missing = {}
    for rel, doc in files.items():
        for t in component_types(doc):
            if t not in known:
                missing.setdefault(t, [])
                if rel not in missing[t]:
                    missing[t].append(rel)
    return missing


# ----------------------------------------------------------------- the command


def main(generator, build):
    name = os.path.basename(generator)
    ap = argparse.ArgumentParser(prog=name, description="Writes the files that %s owns." % name)
    ap.add_argument("--content", default=os.path.join(REPO, "content"), help="where to write (default content/)")
    ap.add_argument("--source", default=REPO, help="repository whose scripts are looked up (default this one)")
    args = ap.parse_args()
    files = build()
    missing = unknown_types(files, args.source)
    if missing:
        for t, where in sorted(missing.items()):
            print("%s: error: no script class '%s' under engine/, kit/ or game/ of %s (used in %s)"
                  % (name, t, args.source, ", ".join(sorted(where))), file=sys.stderr)
        print("%s: nothing written" % name, file=sys.stderr)
        sys.exit(1)
    for rel, doc in sorted(files.items()):
        path = os.path.join(args.content, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(dumps(stamp(doc, generator)))
    print("%s: wrote %d files under %s" % (name, len(files), args.content))


# ----------------------------------------------------------------- weapon models

# The three weapon models of the weapon choice, as meshes about a hand point:
# choice 0 a blade, 1 a pistol, 2 a large gun, all pointing along +Z.
WEAPON_METAL = [0.2, 0.2, 0.22, 1]
WEAPON_GRIP = [0.45, 0.32, 0.2, 1]
WEAPON_BLADE = [0.8, 0.82, 0.86, 1]


def weapon_models():
    def piece(name, shape, size, colour, position, rotation=None):
        return obj(name, [mesh(shape, size, colour)], position=position, rotation=rotation)
    return [
        obj("arma1", children=[
            piece("Grip", "cylinder", [0.04, 0.16, 0.04], WEAPON_GRIP, [0, 0, 0], [90, 0, 0]),
            piece("Guard", "box", [0.12, 0.03, 0.03], WEAPON_METAL, [0, 0, 0.09]),
            piece("Blade", "box", [0.025, 0.06, 0.6], WEAPON_BLADE, [0, 0, 0.4])]),
        obj("arma2", children=[
            piece("Slide", "box", [0.05, 0.06, 0.22], WEAPON_METAL, [0, 0.05, 0.06]),
            piece("Grip", "box", [0.045, 0.12, 0.05], WEAPON_GRIP, [0, -0.02, 0], [-12, 0, 0])]),
        obj("arma3", children=[
            piece("Body", "box", [0.08, 0.12, 0.5], WEAPON_METAL, [0, 0.06, 0.15]),
            piece("Barrel", "cylinder", [0.04, 0.45, 0.04], WEAPON_METAL, [0, 0.08, 0.62], [90, 0, 0]),
            piece("Stock", "box", [0.06, 0.12, 0.25], WEAPON_GRIP, [0, 0.03, -0.2]),
            piece("Magazine", "box", [0.05, 0.14, 0.06], WEAPON_METAL, [0, -0.05, 0.12])]),
    ]


def weapon_choice(path, area, position, rotation=None, name="Arms"):
    """An `armajogador` holder at `path` (its own path) showing the model of
    area `area`'s stored weapon choice."""
    comp = {"type": "armajogador", "area": area,
            "arma1": path + "/arma1", "arma2": path + "/arma2", "arma3": path + "/arma3"}
    return obj(name, [comp], weapon_models(), position=position, rotation=rotation,
               comment="shows the model of the weapon chosen for area %d" % area)
