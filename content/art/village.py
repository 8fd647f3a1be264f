# Builds the battle maps' village (content/art/village.glb) in Blender, headless:
#   blender -b --factory-startup --python content/art/village.py -- OUT_DIR
# (scripts/art.sh runs it and compares). The scene generator
# (content/tools/make_battle_scenes.py) places the huts, trees and rocks of a
# map from a seed; this script asks it for the same maps and puts a detailed
# model on every one of them, one part of the file per map (the scenes that
# use it found by their huts' places), with the roads, a dry-stone wall round
# the map's edge beyond the drop area, props by the huts and banks beyond.
# The scenery has no colliders; the ground where everyone walks stays flat.
import json
import math
import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tools"))
import worldlib as W  # noqa: E402
import yard  # noqa: E402
import scenelib  # noqa: E402
import make_battle_scenes as battle  # noqa: E402

SCRIPT = "content/art/village.py"
KINDS = yard.KINDS
UV = yard.UV
SEEDS = (77, 78)
SCENES = ("gameplay", "gameplayzombie", "voo")


def full_map(seed):
    """The generator's map with every piece written out (not as template copies)."""
    saved = scenelib.smallest
    scenelib.smallest = lambda full, parts: full
    try:
        return battle.map_objects(seed)
    finally:
        scenelib.smallest = saved


def child(o, name):
    for c in o.get("children", []) or []:
        if c["name"] == name:
            return c
    return None


def mesh_size(o):
    return [c for c in o["components"] if c["type"] == "MeshRenderer"][0]["size"]


def hut_places(m):
    return [tuple(round(v, 2) for v in h["position"]) for h in child(m, "Huts")["children"]]


def scenes_of(seed):
    """The scenes whose huts stand where this seed's do."""
    want = hut_places(battle.rounded(full_map(seed)))
    out = []
    for name in SCENES:
        with open(os.path.join(here, "..", "scenes", name + ".json")) as f:
            doc = json.load(f)
        m = [o for o in doc["objects"] if o["name"] == "Map"]
        if m and [tuple(round(v, 2) for v in h["position"]) for h in child(m[0], "Huts")["children"]] == want:
            out.append(name)
    return out


def hut(w, d, seed):
    """A hut of the scene's walls (w x 3 x d) with its roof, door and windows where the scene has them."""
    s = W.Shape()
    rng = random.Random(seed)
    h = 3.0
    s.box((0, h / 2, 0), (w, h, d), "planks", skip=("bottom",))
    for x in (-w / 2, w / 2):
        for z in (-d / 2, d / 2):
            s.box((x, h / 2, z), (0.24, h, 0.24), "darkwood")
    for z in (-d / 2 - 0.03, d / 2 + 0.03):
        s.box((0, 0.2, z), (w, 0.4, 0.08), "stone")
    for x in (-w / 2 - 0.03, w / 2 + 0.03):
        s.box((x, 0.2, 0), (0.08, 0.4, d), "stone")
    # Door (the scene's: 1.2 x 2.1 on the +z wall) and windows (battle.windows' places).
    s.box((0, 1.05, d / 2 + 0.05), (1.2, 2.1, 0.1), "darkwood")
    s.box((0, 2.2, d / 2 + 0.07), (1.5, 0.16, 0.12), "fence")
    for side in (-1, 1):
        for x in (-w * 0.28, w * 0.28):
            s.box((x, 1.75, side * (d / 2 + 0.04)), (0.9, 0.8, 0.06), "glass")
            s.box((x, 1.3, side * (d / 2 + 0.07)), (1.1, 0.1, 0.12), "fence")
        s.box((side * (w / 2 + 0.04), 1.75, 0), (0.06, 0.8, 0.9), "glass")
        s.box((side * (w / 2 + 0.07), 1.3, 0), (0.12, 0.1, 1.1), "fence")
    # The scene's roof: w + 0.8 by d + 0.8, 1.9 high over the walls.
    s.gable_roof((0, h, 0), w + 0.8, d + 0.8, 1.9, "roof", "planks")
    s.box((w * 0.25, h + 1.5, -d * 0.2), (0.55, 1.4, 0.55), "stone")
    s.box((0, 0.08, d / 2 + 0.7), (2.6, 0.16, 1.4), "fence")
    s.poly([(-1.4, 2.6, d / 2), (1.4, 2.6, d / 2), (1.4, 2.3, d / 2 + 1.0), (-1.4, 2.3, d / 2 + 1.0)], (0, 1, 0.3), "roof")
    del rng
    return s


def rock(seed):
    s = W.Shape()
    s.blob((0, 0, 0), (0.5, 0.5, 0.5), "stone", subdiv=1, seed=seed, lumpy=0.18)
    return s


def stone_wall(a, b):
    """A dry-stone wall from a to b (x, z), knee high."""
    s = W.Shape()
    dx, dz = b[0] - a[0], b[1] - a[1]
    L = math.hypot(dx, dz)
    yaw = math.degrees(math.atan2(dx, dz))
    s.box(((a[0] + b[0]) / 2, 0.45, (a[1] + b[1]) / 2), (0.7, 0.9, L), "stone", yaw=yaw)
    s.box(((a[0] + b[0]) / 2, 0.95, (a[1] + b[1]) / 2), (0.8, 0.12, L), "stone", yaw=yaw)
    return s


def build(out):
    W.reset()
    mats = W.materials(KINDS)
    extras = {}
    kinds = {"broad": W.build_object("BroadTree", yard.tree("oak", 31), mats, UV, smooth=True),
             "pine": W.build_object("PineTree", yard.tree("pine", 32), mats, UV),
             "poplar": W.build_object("Poplar", poplar(), mats, UV, smooth=True),
             "rock": W.build_object("Rock", rock(33), mats, UV, smooth=True)}
    props = {"crate": W.build_object("Crate", yard.crate(), mats, UV),
             "barrel": W.build_object("Barrel", yard.barrel(), mats, UV),
             "woodpile": W.build_object("Woodpile", yard.woodpile(), mats, UV),
             "cart": W.build_object("Cart", yard.cart(), mats, UV),
             "bush": W.build_object("Bush", yard.bush(34), mats, UV, smooth=True)}
    scenes = []
    shared = {}
    for seed in SEEDS:
        names = scenes_of(seed)
        if not names:
            continue
        scenes += names
        m = battle.rounded(full_map(seed))
        cx, _, cz = m["position"]
        root = W.empty("Village%d" % seed)
        extras[root.name] = {"scenes": names, "replaces": ["Map/Ground", "Map/RoadEW", "Map/RoadNS", "Map/Trees",
                                                           "Map/Rocks", "Map/Huts"]}
        gsize = mesh_size(child(m, "Ground"))
        lo = (cx - gsize[0] / 2, cz - gsize[2] / 2)
        hi = (cx + gsize[0] / 2, cz + gsize[2] / 2)
        # The ground, its roads and its wall are the same on every map: one mesh each, a copy per part.
        if "terrain" not in shared:
            shared["terrain"] = W.build_object("Terrain", yard.terrain(lo, hi, 40.0, 9.0), mats, UV, smooth=True)
        W.instance("Terrain%d" % seed, shared["terrain"], (0, 0, 0), parent=root)
        extras["Terrain%d" % seed] = {"ground": True}
        roads = W.Shape()
        for name in ("RoadEW", "RoadNS"):
            r = child(m, name)
            size = mesh_size(r)
            x, z = cx + r["position"][0], cz + r["position"][2]
            if size[0] > size[2]:
                roads.faces += yard.ribbon([(x - size[0] / 2, z), (x + size[0] / 2, z)], size[2], 0.025).faces
            else:
                roads.faces += yard.ribbon([(x, z - size[2] / 2), (x, z + size[2] / 2)], size[0], 0.025).faces
        if "roads" not in shared:
            shared["roads"] = W.build_object("Roads", roads, mats, UV)
        W.instance("Roads%d" % seed, shared["roads"], (0, 0, 0), parent=root)
        extras["Roads%d" % seed] = {"ground": True}
        # The wall round the map's edge, open where the roads leave.
        wall = W.Shape()
        inset = 1.0
        x0, x1, z0, z1 = lo[0] + inset, hi[0] - inset, lo[1] + inset, hi[1] - inset
        ew = cz + child(m, "RoadEW")["position"][2]
        ns = cx + child(m, "RoadNS")["position"][0]
        gap = 5.0
        for a, b in (((x0, z0), (ns - gap, z0)), ((ns + gap, z0), (x1, z0)), ((x0, z1), (ns - gap, z1)),
                     ((ns + gap, z1), (x1, z1)), ((x0, z0), (x0, ew - gap)), ((x0, ew + gap), (x0, z1)),
                     ((x1, z0), (x1, ew - gap)), ((x1, ew + gap), (x1, z1))):
            wall.faces += stone_wall(a, b).faces
        if "wall" not in shared:
            shared["wall"] = W.build_object("Wall", wall, mats, UV)
        W.instance("Wall%d" % seed, shared["wall"], (0, 0, 0), parent=root)

        for t in child(m, "Trees")["children"]:
            trunk = mesh_size(child(t, "Trunk"))
            kind = "pine" if child(t, "Tier0") else "broad" if child(t, "Crown2") else "poplar"
            height = trunk[1] / (0.4 if kind == "pine" else 0.5)
            x, z = cx + t["position"][0], cz + t["position"][2]
            W.instance("%s_%d" % (t["name"], seed), kinds[kind], (x, 0, z), (x * 37 + z * 11) % 360, height / 5.0, parent=root,
                       minor=True)
        for r in child(m, "Rocks")["children"]:
            size = mesh_size(r)
            yaw = r.get("rotation", (0, 0, 0))[1]
            x, y, z = cx + r["position"][0], r["position"][1], cz + r["position"][2]
            W.instance("%s_%d" % (r["name"], seed), kinds["rock"], (x, y, z), yaw, tuple(size), parent=root, minor=True)
            c, s_ = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
            for p in r.get("children", []) or []:
                lx, ly, lz = p["position"]
                W.instance("%s_%s_%d" % (r["name"], p["name"], seed), kinds["rock"],
                           (x + lx * c + lz * s_, y + ly, z - lx * s_ + lz * c), yaw + p.get("rotation", (0, 0, 0))[1],
                           tuple(mesh_size(p)), parent=root, minor=True)
        for k, u in enumerate(child(m, "Huts")["children"]):
            walls = mesh_size(child(u, "Walls"))
            yaw = u.get("rotation", (0, 0, 0))[1]
            x, z = cx + u["position"][0], cz + u["position"][2]
            model = W.build_object("%s_%d_model" % (u["name"], seed), hut(walls[0], walls[2], seed * 10 + k), mats, UV)
            W.instance("%s_%d" % (u["name"], seed), model, (x, 0, z), yaw, parent=root)
            yard.bpy_unlink(model)
            # Props along its back wall and a woodpile at its side (in the hut's frame).
            c, s_ = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
            local = [("barrel", (-walls[0] * 0.3, -walls[2] / 2 - 0.6), 0), ("crate", (walls[0] * 0.2, -walls[2] / 2 - 0.7), 15),
                     ("woodpile", (walls[0] / 2 + 0.9, 0.0), 90), ("bush", (-walls[0] / 2 - 1.0, walls[2] * 0.3), 0)]
            if k % 3 == 0:
                local.append(("cart", (walls[0] / 2 + 2.6, walls[2] * 0.2), 10))
            for j, (kind, (lx, lz), turn) in enumerate(local):
                W.instance("%s_%s%d_%d" % (u["name"], kind, j, seed), props[kind],
                           (x + lx * c + lz * s_, 0, z - lx * s_ + lz * c), yaw + turn, parent=root, minor=True)
        # Trees on the banks beyond the wall.
        rng = random.Random(seed)
        k = 0
        while k < 40:
            x = rng.uniform(lo[0] - 30, hi[0] + 30)
            z = rng.uniform(lo[1] - 30, hi[1] + 30)
            if max(lo[0] - x, x - hi[0], lo[1] - z, z - hi[1]) < 3.0:
                continue
            y = yard.bank_height(x, z, lo, hi, 40.0, 9.0) - 0.25
            W.instance("Bank%02d_%d" % (k, seed), kinds["pine" if k % 2 else "broad"], (x, y, z), rng.uniform(0, 360),
                       rng.uniform(0.9, 1.4), parent=root, minor=True)
            k += 1
    for o in list(kinds.values()) + list(props.values()) + list(shared.values()):
        yard.bpy_unlink(o)
    W.export(os.path.join(out, "village.glb"), SCRIPT, extras, {"scenes": scenes}, KINDS)


def poplar():
    s = W.Shape()
    s.prism_y((0, 0, 0), 0.22, 2.5, 7, "bark", taper=0.6)
    s.blob((0, 3.9, 0), (0.75, 2.0, 0.75), "leaves", seed=35)
    return s


build(W.out_dir())
