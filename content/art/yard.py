# Builds the wave match's yard (content/art/yard.glb) in Blender, headless:
#   blender -b --factory-startup --python content/art/yard.py -- OUT_DIR
# (scripts/art.sh runs it and compares). Everything stands where the scene
# generator (content/tools/make_wave_scenes.py) puts the map: the houses on
# their colliders in three states the client picks by each house's health,
# the well on its collider, flat ground over the whole play area and banks
# rising beyond the fences, paths, props, trees and bushes (copies of a few
# meshes). The client draws it instead of the scene's ground, well and houses.
import math
import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "tools"))
import worldlib as W  # noqa: E402
import make_wave_scenes as scene  # noqa: E402

SCRIPT = "content/art/yard.py"
KINDS = ["grass", "dirt", "planks", "darkwood", "fence", "roof", "stone", "bark", "leaves", "glass", "soot"]
UV = {"grass": 4.0, "dirt": 3.0, "planks": 2.0, "darkwood": 1.5, "fence": 1.5, "roof": 2.0, "stone": 1.6,
      "bark": 1.0, "leaves": 1.5, "glass": 1.0, "soot": 2.0}


def house_collider():
    for c in scene.house_template()["components"]:
        if c["type"] == "Collider":
            return c["center"], c["size"]
    raise RuntimeError("the house template has no collider")


def well_of(objects):
    for o in objects:
        for ch in o.get("children", []):
            if ch["name"] == "Well":
                col = [c for c in ch["components"] if c["type"] == "Collider"][0]
                return ch["position"], col["center"], col["size"]
    raise RuntimeError("no well in the scene")


# ------------------------------------------------------------------ houses

def walls(size):
    s = W.Shape()
    w, h, d = size
    s.box((0, h / 2, 0), (w, h, d), "planks", skip=("bottom",))
    return s


def house_trim(size, state):
    """Roof, door, windows, chimney, porch, corner posts; for a state of damage."""
    s = W.Shape()
    w, h, d = size
    damaged = state == "damaged"
    glass = "soot" if damaged else "glass"
    # Corner posts and a sill board, proud of the walls by a few centimetres.
    for x in (-w / 2, w / 2):
        for z in (-d / 2, d / 2):
            s.box((x, h / 2, z), (0.22, h, 0.22), "darkwood")
    for z in (-d / 2 - 0.03, d / 2 + 0.03):
        s.box((0, 0.15, z), (w, 0.3, 0.08), "darkwood")
    # Door on the front (+z) with its frame; windows on every side.
    s.box((0, 1.0, d / 2 + 0.04), (1.1, 2.0, 0.08), "darkwood")
    s.box((0, 2.08, d / 2 + 0.06), (1.35, 0.16, 0.1), "fence")
    for x, z, across in ((-1.6, d / 2, False), (1.6, d / 2, False), (-1.2, -d / 2, False), (1.2, -d / 2, False),
                         (-w / 2, 0, True), (w / 2, 0, True)):
        sz = 1 if (z > 0 or (across and x > 0)) else -1
        if across:
            s.box((x + sz * 0.04, 1.8, 0), (0.06, 0.8, 0.9), glass)
            s.box((x + sz * 0.06, 1.35, 0), (0.12, 0.1, 1.1), "fence")
            if damaged:
                s.box((x + sz * 0.1, 1.8, 0), (0.05, 0.14, 1.2), "darkwood")
        else:
            s.box((x, 1.8, z + sz * 0.04), (0.9, 0.8, 0.06), glass)
            s.box((x, 1.35, z + sz * 0.06), (1.1, 0.1, 0.12), "fence")
            if damaged:
                s.box((x, 1.8, z + sz * 0.1), (1.2, 0.14, 0.05), "darkwood")
    # The roof (the scene's: 5.8 across, 2 high over the walls), a hole in it once damaged.
    s.gable_roof((0, h, 0), w + 0.8, d + 0.8, 2.0, "roof", "planks", missing=(0.55, 0.8) if damaged else None)
    s.box((1.4, h + 1.6, -1.0), (0.5, 1.4, 0.5), "stone")
    # A porch by the door: a low deck and an awning on brackets.
    s.box((0, 0.08, d / 2 + 0.6), (2.4, 0.16, 1.2), "fence")
    s.poly([(-1.3, 2.45, d / 2), (1.3, 2.45, d / 2), (1.3, 2.2, d / 2 + 0.9), (-1.3, 2.2, d / 2 + 0.9)], (0, 1, 0.3), "roof")
    if damaged:
        # Scorch up the walls and a few planks knocked loose on the ground.
        s.box((-w / 2 - 0.02, 1.0, 0.8), (0.02, 2.0, 1.6), "soot")
        s.box((1.0, 1.2, -d / 2 - 0.02), (1.8, 2.4, 0.02), "soot")
        for k, (x, z, yaw) in enumerate(((2.9, 1.2, 30), (-2.8, -1.5, 70), (0.6, -2.95, 10))):
            s.box((x, 0.04, z), (1.4, 0.06, 0.2), "planks", yaw=yaw)
    return s


def house_wreck(size, seed):
    """What is left: stumps of wall, charred beams, a fallen chimney, rubble."""
    s = W.Shape()
    w, h, d = size
    rng = random.Random(seed)
    s.box((0, 0.06, 0), (w, 0.12, d), "soot")
    for x0, z0, x1, z1 in ((-w / 2, -d / 2, w / 2, -d / 2), (w / 2, -d / 2, w / 2, d / 2),
                           (w / 2, d / 2, -w / 2, d / 2), (-w / 2, d / 2, -w / 2, -d / 2)):
        steps = 5
        for k in range(steps):
            t0, t1 = k / steps, (k + 1) / steps
            hh = rng.uniform(0.3, 1.4)
            cx, cz = x0 + (x1 - x0) * (t0 + t1) / 2, z0 + (z1 - z0) * (t0 + t1) / 2
            lx = abs(x1 - x0) / steps or 0.2
            lz = abs(z1 - z0) / steps or 0.2
            s.box((cx, hh / 2, cz), (lx, hh, lz), "soot" if k % 2 else "planks")
    for x in (-w / 2, w / 2):
        for z in (-d / 2, d / 2):
            s.box((x, 0.9, z), (0.22, 1.8, 0.22), "soot")
    for k in range(3):
        s.box((rng.uniform(-1.2, 1.2), 0.35, rng.uniform(-1.2, 1.2)), (4.0, 0.18, 0.22), "soot", yaw=rng.uniform(0, 180))
    for k in range(6):
        r = rng.uniform(0.3, 0.6)
        s.box((rng.uniform(-1.8, 1.8), r * 0.4, rng.uniform(-1.8, 1.8)), (r * 1.5, r * 0.8, r), "stone", yaw=rng.uniform(0, 90))
    return s


# ------------------------------------------------------------------ ground

def bank_height(x, z, lo, hi, margin, rise):
    dx = max(lo[0] - x, x - hi[0], 0.0)
    dz = max(lo[1] - z, z - hi[1], 0.0)
    d = math.hypot(dx, dz)
    if d <= 0:
        return 0.0
    t = min(1.0, d / margin)
    wobble = 0.5 + 0.5 * math.sin(x * 0.21) * math.cos(z * 0.17)
    return rise * (t * t * (3 - 2 * t)) * (0.7 + 0.6 * wobble)


def terrain(lo, hi, margin, rise):
    """Flat (y 0) over lo..hi; beyond it banks rise to `rise` metres over `margin`."""
    s = W.Shape()

    def lines(a, b):
        # Close lines over the banks, wide ones over the flat ground.
        def run(u, v, step):
            n = max(1, int(math.ceil((v - u) / step)))
            return [u + (v - u) * k / n for k in range(n)]
        return run(a - margin, a, 3.0) + run(a, b, 12.0) + run(b, b + margin, 3.0) + [b + margin]

    xs, zs = lines(lo[0], hi[0]), lines(lo[1], hi[1])

    def height(x, z):
        return bank_height(x, z, lo, hi, margin, rise)

    for xa, xb in zip(xs, xs[1:]):
        for za, zb in zip(zs, zs[1:]):
            pts = [(xa, height(xa, za), za), (xb, height(xb, za), za), (xb, height(xb, zb), zb), (xa, height(xa, zb), zb)]
            s.poly(pts, (0, 1, 0), "grass")
    return s


def ribbon(points, width, y=0.02):
    """A path along a polyline, laid just over the ground."""
    s = W.Shape()
    for (ax, az), (bx, bz) in zip(points, points[1:]):
        dx, dz = bx - ax, bz - az
        L = math.hypot(dx, dz)
        nx, nz = -dz / L * width / 2, dx / L * width / 2
        s.poly([(ax - nx, y, az - nz), (bx - nx, y, bz - nz), (bx + nx, y, bz + nz), (ax + nx, y, az + nz)], (0, 1, 0), "dirt")
    for (x, z) in points:  # round the joints
        ring = [(x + math.cos(a) * width / 2, y, z + math.sin(a) * width / 2) for a in
                [2 * math.pi * k / 10 for k in range(10)]]
        s.poly(ring, (0, 1, 0), "dirt")
    return s


def fence_run(a, b, posts, posts_every=2.4):
    """Two rails from a to b (x, z); the posts' places are added to `posts`."""
    s = W.Shape()
    dx, dz = b[0] - a[0], b[1] - a[1]
    L = math.hypot(dx, dz)
    yaw = math.degrees(math.atan2(dx, dz))
    n = max(1, int(round(L / posts_every)))
    for k in range(n + 1):
        posts.append(((a[0] + dx * k / n, 0, a[1] + dz * k / n), yaw))
    for y in (0.45, 0.95):
        s.box(((a[0] + b[0]) / 2, y, (a[1] + b[1]) / 2), (0.06, 0.14, L), "fence", yaw=yaw)
    return s


def fence_post():
    s = W.Shape()
    s.box((0, 0.6, 0), (0.16, 1.2, 0.16), "fence", skip=("bottom",))
    s.prism_y((0, 1.2, 0), 0.12, 0.12, 4, "fence", taper=0.0, yaw=45)
    return s


# ------------------------------------------------------------------ props and plants

def crate():
    s = W.Shape()
    s.box((0, 0.4, 0), (0.8, 0.8, 0.8), "planks")
    for y in (0.06, 0.74):
        s.box((0, y, 0), (0.84, 0.1, 0.84), "darkwood")
    return s


def barrel():
    s = W.Shape()
    s.prism_y((0, 0, 0), 0.34, 0.45, 10, "planks", top=False, taper=1.12)
    s.prism_y((0, 0.45, 0), 0.38, 0.45, 10, "planks", taper=0.9)
    for y in (0.12, 0.78):
        s.prism_y((0, y, 0), 0.37, 0.06, 10, "darkwood", top=False)
    return s


def woodpile():
    s = W.Shape()
    for row in range(3):
        for k in range(5 - row):
            s.box((-0.9 + row * 0.22 + k * 0.44, 0.2 + row * 0.36, 0), (0.4, 0.36, 1.6), "bark")
    return s


def cart():
    s = W.Shape()
    s.box((0, 0.75, 0), (1.4, 0.12, 2.4), "planks")
    for x in (-0.7, 0.7):
        s.box((x, 1.0, 0), (0.08, 0.5, 2.4), "fence")
    for z in (-1.2, 1.2):
        s.box((0, 1.0, z), (1.4, 0.5, 0.08), "fence")
    for x in (-0.8, 0.8):
        for k in range(8):
            a0, a1 = 2 * math.pi * k / 8, 2 * math.pi * (k + 1) / 8
            s.box((x, 0.5 + 0.45 * math.sin((a0 + a1) / 2), 0.45 * math.cos((a0 + a1) / 2)), (0.1, 0.12, 0.38),
                  "darkwood", yaw=0)
    s.box((0, 0.6, 2.2), (0.1, 0.1, 2.0), "fence")
    return s


def well(size):
    """The well, inside its collider: a stone ring, posts, a little roof and a bucket."""
    s = W.Shape()
    r = min(size[0], size[2]) / 2 - 0.05
    s.prism_y((0, 0, 0), r, 0.9, 12, "stone", top=False)
    s.prism_y((0, 0.7, 0), r * 0.72, 0.2, 12, "glass")
    for x in (-r * 0.9, r * 0.9):
        s.box((x, 1.35, 0), (0.14, 1.8, 0.14), "darkwood")
    s.box((0, 2.1, 0), (r * 2, 0.12, 0.12), "darkwood")
    s.gable_roof((0, 2.2, 0), r * 2.2, 1.4, 0.6, "roof", "darkwood")
    s.prism_y((0.2, 1.4, 0), 0.16, 0.25, 8, "planks")
    return s


def tree(kind, seed):
    s = W.Shape()
    rng = random.Random(seed)
    if kind == "pine":
        s.prism_y((0, 0, 0), 0.22, 2.0, 7, "bark", taper=0.7)
        for k in range(3):
            s.prism_y((0, 1.4 + k * 1.3, 0), 1.9 - 0.45 * k, 2.0, 9, "leaves", taper=0.0, yaw=k * 17)
    else:
        s.prism_y((0, 0, 0), 0.26, 3.2, 7, "bark", taper=0.6)
        s.blob((0, 4.0, 0), (2.0, 1.7, 2.0), "leaves", seed=seed)
        s.blob((0.9, 4.8, 0.3), (1.3, 1.1, 1.3), "leaves", seed=seed + 1)
        s.blob((-0.8, 3.6, -0.5), (1.2, 1.0, 1.2), "leaves", seed=seed + 2)
    del rng
    return s


def bush(seed):
    s = W.Shape()
    s.blob((0, 0.45, 0), (0.9, 0.6, 0.9), "leaves", seed=seed, lumpy=0.2)
    s.blob((0.5, 0.35, 0.2), (0.6, 0.45, 0.6), "leaves", seed=seed + 3, lumpy=0.2)
    return s


# ------------------------------------------------------------------ the yard

def build(out):
    W.reset()
    mats = W.materials(KINDS)
    wave0 = W.load_json(os.path.join(here, "..", "scenes", "wave0.json"))
    root = W.empty("Yard")
    extras = {"Yard": {"scenes": ["wave0", "wave1"], "replaces": ["Map/Ground", "Map/BonusArea", "Map/Well"]}}

    # Ground: flat over the scene's ground plane, banks beyond the fences.
    gc, gs = scene.GROUND_CENTRE, scene.GROUND_SIZE
    lo = (gc[0] - gs[0] / 2, gc[2] - gs[2] / 2)
    hi = (gc[0] + gs[0] / 2, gc[2] + gs[2] / 2)
    W.build_object("Terrain", terrain(lo, hi, 30.0, 7.0), mats, UV, smooth=True, parent=root)
    extras["Terrain"] = {"ground": True}

    # Fences along the ground's edge (outside every spawn strip, so no enemy walks through one), a gap mid-side.
    fence = W.Shape()
    posts = []
    inset = 0.6
    x0, x1, z0, z1 = lo[0] + inset, hi[0] - inset, lo[1] + inset, hi[1] - inset
    for a, b in (((x0, z0), (x1, z0)), ((x1, z0), (x1, z1)), ((x1, z1), (x0, z1)), ((x0, z1), (x0, z0))):
        mx, mz = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
        gap = 2.5
        ux, uz = (b[0] - a[0]), (b[1] - a[1])
        L = math.hypot(ux, uz)
        ux, uz = ux / L, uz / L
        for p, q in ((a, (mx - ux * gap, mz - uz * gap)), ((mx + ux * gap, mz + uz * gap), b)):
            fence.faces += fence_run(p, q, posts).faces
    W.build_object("Fences", fence, mats, UV, parent=root)
    post = W.build_object("FencePost", fence_post(), mats, UV)
    for k, (pos, yaw) in enumerate(posts):
        W.instance("Post%03d" % k, post, pos, yaw, parent=root, minor=True)
    bpy_unlink(post)

    # Paths: from the well to each house's door and to where the hero starts.
    wpos, wcentre, wsize = well_of(wave0["objects"])
    paths = W.Shape()
    csize = house_collider()[1]
    for name, p in scene.HOUSES:
        door = (p[0], p[2] + csize[2] / 2 + 1.4)
        mid = ((wpos[0] + door[0]) / 2, door[1] + (wpos[2] - door[1]) * 0.35)
        paths.faces += ribbon([(wpos[0], wpos[2]), mid, door], 2.2).faces
    paths.faces += ribbon([(wpos[0], wpos[2]), (scene.HERO_START[0], scene.HERO_START[2])], 2.2).faces
    # The bonus area: trodden earth round the well.
    bx, bz = scene.BONUS_AREA["x"], scene.BONUS_AREA["z"]
    paths.poly([(bx[0] + 1, 0.012, bz[0] + 1), (bx[1] - 1, 0.012, bz[0] + 1), (bx[1] - 1, 0.012, bz[1] - 1),
                (bx[0] + 1, 0.012, bz[1] - 1)], (0, 1, 0), "dirt")
    W.build_object("Paths", paths, mats, UV, parent=root)
    extras["Paths"] = {"ground": True}

    well_root = W.empty("Well", (wpos[0], wpos[1], wpos[2]), parent=root)
    W.build_object("WellModel", well(wsize), mats, UV, parent=well_root)

    # The houses: a node per scene house at its place, its three states below it.
    ccentre, csize = house_collider()
    size = (csize[0], 3.0, csize[2])
    walls_obj = W.build_object("HouseWalls", walls(size), mats, UV)
    states = {"intact": W.build_object("HouseIntact", house_trim(size, "intact"), mats, UV),
              "damaged": W.build_object("HouseDamaged", house_trim(size, "damaged"), mats, UV),
              "wrecked": W.build_object("HouseWrecked", house_wreck(size, 5), mats, UV)}
    for name, p in scene.HOUSES:
        h = W.empty(name, (p[0] + ccentre[0], p[1] + ccentre[1] - csize[1] / 2, p[2] + ccentre[2]), parent=root)
        extras[name] = {"house": name}
        for state, src in states.items():
            node = W.empty("%s_%s" % (name, state), parent=h)
            extras[node.name] = {"state": state}
            W.instance("%s_%s_model" % (name, state), src, (0, 0, 0), parent=node)
            if state != "wrecked":
                wall = W.instance("%s_%s_walls" % (name, state), walls_obj, (0, 0, 0), parent=node)
                extras[wall.name] = {"walls": True}
    for o in (walls_obj, *states.values()):
        bpy_unlink(o)

    # Props by the fences and the houses' back walls, clear of the paths and the spawn strips.
    props = {"crate": W.build_object("Crate", crate(), mats, UV), "barrel": W.build_object("Barrel", barrel(), mats, UV),
             "woodpile": W.build_object("Woodpile", woodpile(), mats, UV), "cart": W.build_object("Cart", cart(), mats, UV)}
    placed = []
    for name, p in scene.HOUSES:
        back = p[2] - csize[2] / 2 - 0.7
        placed += [("crate", (p[0] - 1.6, 0, back), 10), ("crate", (p[0] - 0.8, 0, back - 0.2), -15),
                   ("barrel", (p[0] + 1.5, 0, back), 0), ("barrel", (p[0] + 2.2, 0, back + 0.1), 40),
                   ("woodpile", (p[0] + csize[0] / 2 + 1.0, 0, p[2] - 0.5), 90)]
    placed += [("cart", (x0 + 3.0, 0, z1 - 6.0), 20), ("cart", (x1 - 3.5, 0, z0 + 5.0), 200),
               ("crate", (x0 + 2.0, 0, z0 + 2.0), 5), ("barrel", (x1 - 2.0, 0, z1 - 2.0), 0)]
    for k, (kind, pos, yaw) in enumerate(placed):
        W.instance("%s%02d" % (kind.capitalize(), k), props[kind], pos, yaw, parent=root, minor=True)
    for o in props.values():
        bpy_unlink(o)

    # Trees on the banks beyond the fences, bushes along them inside.
    kinds = {"oak": W.build_object("Oak", tree("oak", 11), mats, UV, smooth=True),
             "pine": W.build_object("Pine", tree("pine", 12), mats, UV),
             "bush": W.build_object("Bush", bush(13), mats, UV, smooth=True)}
    rng = random.Random(21)
    k = 0
    while k < 46:
        x = rng.uniform(lo[0] - 24, hi[0] + 24)
        z = rng.uniform(lo[1] - 24, hi[1] + 24)
        out_x = max(lo[0] - x, x - hi[0])
        out_z = max(lo[1] - z, z - hi[1])
        if max(out_x, out_z) < 2.5:
            continue
        # Roots a little under the bank (its faces are flat between the grid's points).
        y = bank_height(x, z, lo, hi, 30.0, 7.0) - 0.25
        W.instance("Tree%02d" % k, kinds["oak" if k % 3 else "pine"], (x, y, z), rng.uniform(0, 360),
                   rng.uniform(0.8, 1.25), parent=root, minor=True)
        k += 1
    for k in range(18):
        side = k % 4
        t = rng.uniform(0.1, 0.9)
        x = {0: x0 + 1.2, 1: x1 - 1.2}.get(side, lo[0] + (hi[0] - lo[0]) * t)
        z = {2: z0 + 1.2, 3: z1 - 1.2}.get(side, lo[1] + (hi[1] - lo[1]) * t)
        W.instance("Bush%02d" % k, kinds["bush"], (x, 0, z), rng.uniform(0, 360), rng.uniform(0.7, 1.2), parent=root,
                   minor=True)
    for o in kinds.values():
        bpy_unlink(o)

    path = os.path.join(out, "yard.glb")
    W.export(path, SCRIPT, extras, {"scenes": ["wave0", "wave1"]}, KINDS)


def bpy_unlink(obj):
    """A mesh's template object leaves the scene; its copies keep the mesh."""
    import bpy
    bpy.context.collection.objects.unlink(obj)


if __name__ == "__main__":  # village.py borrows the builders
    build(W.out_dir())
