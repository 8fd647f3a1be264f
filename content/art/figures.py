# Builds the skinned figures (content/art/*.glb) in Blender, headless:
#   blender -b --factory-startup --python content/art/figures.py -- OUT_DIR
# (scripts/art.sh runs it and compares). A figure is a skin-modifier body on
# an armature made here, with clothes, hair and eyes as separate meshes, all
# UV-mapped and weighted by script, and its clips keyed by script from poses.
# Blender's axes: Z up, the figure faces -Y (glTF's +Z once exported).
import json
import math
import os
import random
import struct
import sys

import bmesh
import bpy
from mathutils import Euler, Quaternion, Vector

SCRIPT = "content/art/figures.py"
FPS = 24

# name, parent, head, tail (the right side mirrors the left's x).
BONES = [
    ("hips", None, (0, 0, 0.95), (0, 0, 1.07)),
    ("spine", "hips", (0, 0, 1.07), (0, 0, 1.25)),
    ("chest", "spine", (0, 0, 1.25), (0, 0, 1.45)),
    ("neck", "chest", (0, 0, 1.45), (0, 0, 1.55)),
    ("head", "neck", (0, 0, 1.55), (0, 0, 1.78)),
    ("upper_arm.L", "chest", (0.19, 0, 1.42), (0.32, 0.01, 1.17)),
    ("forearm.L", "upper_arm.L", (0.32, 0.01, 1.17), (0.41, -0.03, 0.94)),
    ("hand.L", "forearm.L", (0.41, -0.03, 0.94), (0.44, -0.04, 0.84)),
    ("thigh.L", "hips", (0.1, 0, 0.93), (0.11, 0, 0.5)),
    ("shin.L", "thigh.L", (0.11, 0, 0.5), (0.11, 0.02, 0.09)),
    ("foot.L", "shin.L", (0.11, 0.02, 0.09), (0.11, -0.14, 0.03)),
]

# How far each joint may turn from its rest (degrees); hinges bend one way
# about an axis of the figure's frame (glTF axes: x is the figure's left).
LIMITS = {
    "hips": {"maxDeg": 100}, "spine": {"maxDeg": 45}, "chest": {"maxDeg": 40},
    "neck": {"maxDeg": 45}, "head": {"maxDeg": 50},
    "upper_arm": {"maxDeg": 130}, "forearm": {"maxDeg": 150, "hinge": [-1, 0, 0]},
    "hand": {"maxDeg": 70}, "thigh": {"maxDeg": 110},
    "shin": {"maxDeg": 150, "hinge": [1, 0, 0]}, "foot": {"maxDeg": 50},
}

# Locomotion loops, upper-body clips (the client lays them over the legs'
# gait), hit reactions by the side the hit came from, three deaths and the
# drop's fall and landing.
CLIPS = ["idle", "walk", "run", "strafe", "carry", "carry_melee", "aim", "aim_pistol", "fire", "fire_pistol",
         "fire_large", "reload",
         "melee", "hit_front", "hit_back", "hit_left", "hit_right", "death", "death_front", "death_side",
         "drop_fall", "drop_land"]
# Clips in the air: their lowest point is not pinned to the ground.
AIRBORNE = {"drop_fall"}


def mirrored(name):
    return name[:-2] + ".R" if name.endswith(".L") else name


def all_bones():
    out = []
    for name, parent, head, tail in BONES:
        out.append((name, parent, head, tail))
        if name.endswith(".L"):
            flip = lambda p: (-p[0], p[1], p[2])
            out.append((mirrored(name), mirrored(parent) if parent else None, flip(head), flip(tail)))
    return out


# ------------------------------------------------------------------ the body

# Skin-modifier skeleton: points (x, y, z, radius across, radius front-back) and edges.
def body_points(style):
    heavy = 1.08 if style["build"] == "heavy" else 1.0
    p = {
        "pelvis": (0, 0, 0.95, 0.15 * heavy, 0.11), "waist": (0, 0, 1.1, 0.13 * heavy, 0.1),
        "chest": (0, 0, 1.3, 0.165 * heavy, 0.115), "shoulders": (0, 0, 1.43, 0.12, 0.09),
        "neck": (0, 0, 1.52, 0.055, 0.055), "jaw": (0, -0.01, 1.6, 0.085, 0.095),
        "skull": (0, 0, 1.69, 0.1, 0.11), "crown": (0, 0.005, 1.77, 0.07, 0.075),
        "nose": (0, -0.1, 1.65, 0.018, 0.02),
    }
    for side, s in (("L", 1), ("R", -1)):
        p["shoulder." + side] = (s * 0.19, 0, 1.42, 0.058 * heavy, 0.055)
        p["elbow." + side] = (s * 0.32, 0.01, 1.17, 0.045, 0.045)
        p["wrist." + side] = (s * 0.41, -0.03, 0.94, 0.035, 0.03)
        p["hand." + side] = (s * 0.44, -0.04, 0.85, 0.042, 0.022)
        p["hip." + side] = (s * 0.1, 0, 0.9, 0.085 * heavy, 0.085)
        p["knee." + side] = (s * 0.11, 0, 0.5, 0.06, 0.062)
        p["ankle." + side] = (s * 0.11, 0.02, 0.1, 0.045, 0.045)
        p["toe." + side] = (s * 0.11, -0.13, 0.035, 0.04, 0.035)
    return p


BODY_EDGES = [("pelvis", "waist"), ("waist", "chest"), ("chest", "shoulders"), ("shoulders", "neck"),
              ("neck", "jaw"), ("jaw", "skull"), ("skull", "crown"), ("jaw", "nose")]
for _s in "LR":
    BODY_EDGES += [("shoulders", "shoulder." + _s), ("shoulder." + _s, "elbow." + _s),
                   ("elbow." + _s, "wrist." + _s), ("wrist." + _s, "hand." + _s),
                   ("pelvis", "hip." + _s), ("hip." + _s, "knee." + _s), ("knee." + _s, "ankle." + _s),
                   ("ankle." + _s, "toe." + _s)]


def make_body(style):
    pts = body_points(style)
    names = list(pts)
    mesh = bpy.data.meshes.new("body")
    mesh.from_pydata([pts[n][:3] for n in names], [(names.index(a), names.index(b)) for a, b in BODY_EDGES], [])
    obj = bpy.data.objects.new("body", mesh)
    bpy.context.collection.objects.link(obj)
    skin = obj.modifiers.new("skin", "SKIN")
    skin.use_smooth_shade = True
    for i, n in enumerate(names):
        v = mesh.skin_vertices[0].data[i]
        v.radius = (pts[n][3], pts[n][4])
        v.use_root = n == "pelvis"
    obj.modifiers.new("smooth", "SUBSURF").levels = 1
    apply_modifiers(obj)
    return obj


def apply_modifiers(obj):
    bpy.context.view_layer.objects.active = obj
    obj.select_set(True)
    for m in list(obj.modifiers):
        bpy.ops.object.modifier_apply(modifier=m.name)
    obj.select_set(False)


def shell(body, name, keep, push, tear=0.0, seed=0):
    """A garment: the body's faces that `keep` accepts, pushed out along the normals."""
    obj = body.copy()
    obj.data = body.data.copy()
    obj.name = obj.data.name = name
    bpy.context.collection.objects.link(obj)
    bm = bmesh.new()
    bm.from_mesh(obj.data)
    rng = random.Random(seed)
    drop = [f for f in bm.faces if not keep(f.calc_center_median()) or (tear and rng.random() < tear)]
    covered = set(range(len(bm.faces))) - {f.index for f in drop}
    # Pushed along the whole body's normals, so garments cut from it meet without a crack.
    bm.normal_update()
    along = {v: v.normal.copy() for v in bm.verts}
    bmesh.ops.delete(bm, geom=drop, context="FACES")
    drop_loose(bm)
    for v in bm.verts:
        v.co += along[v] * push
    bm.to_mesh(obj.data)
    bm.free()
    return obj, covered


def uncover(body, covered):
    """The body without the skin its clothes cover: nothing to poke through them, and fewer vertices to skin."""
    bm = bmesh.new()
    bm.from_mesh(body.data)
    bm.faces.ensure_lookup_table()
    bmesh.ops.delete(bm, geom=[bm.faces[i] for i in sorted(covered)], context="FACES")
    drop_loose(bm)
    bm.to_mesh(body.data)
    bm.free()


def drop_loose(bm):
    """Points and edges left without a face, and normals made fresh (stale ones differ run to run)."""
    bmesh.ops.delete(bm, geom=[v for v in bm.verts if not v.link_faces], context="VERTS")
    bm.normal_update()


def make_hair(kind, segments=(16, 10), suffix=""):
    """Short (a cap), long (down the nape) or a crest (a ridge front to back): the client shows the look's one."""
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=segments[0], v_segments=segments[1], radius=1.0)
    if kind == "crest":
        for v in bm.verts:
            v.co = Vector((v.co.x * 0.028, v.co.y * 0.125 + 0.01, v.co.z * 0.075 + 1.75))
        for f in bm.faces:
            f.smooth = True
        return finish_hair(bm, "hair_crest" + suffix)
    long_hair = kind == "long"
    for v in bm.verts:
        v.co = Vector((v.co.x * 0.112, v.co.y * 0.122, v.co.z * (0.1 if not long_hair else 0.13)))
        v.co.z += 1.7 if not long_hair else 1.67
    # Off the face and, for short hair, off the nape's lower half.
    drop = []
    for f in bm.faces:
        c = f.calc_center_median()
        face = c.y < -0.04 and c.z < 1.72
        low = c.z < (1.64 if not long_hair else 1.5)
        if face or low:
            drop.append(f)
    bmesh.ops.delete(bm, geom=drop, context="FACES")
    for f in bm.faces:
        f.smooth = True
    return finish_hair(bm, ("hair_long" if long_hair else "hair") + suffix)


def finish_hair(bm, name):
    drop_loose(bm)
    mesh = bpy.data.meshes.new(name)
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.collection.objects.link(obj)
    return obj


def make_eyes():
    bm = bmesh.new()
    for s in (1, -1):
        r = bmesh.ops.create_icosphere(bm, subdivisions=1, radius=0.014)
        bmesh.ops.translate(bm, verts=r["verts"], vec=Vector((s * 0.037, -0.093, 1.68)))
    mesh = bpy.data.meshes.new("eyes")
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new("eyes", mesh)
    bpy.context.collection.objects.link(obj)
    return obj


def far_copy(obj, ratio=0.3, suffix="_far"):
    """A copy with fewer triangles (edges collapsed; None: as many), named NAME_far."""
    out = obj.copy()
    out.data = obj.data.copy()
    out.name = out.data.name = obj.name + suffix
    bpy.context.collection.objects.link(out)
    if ratio:
        dec = out.modifiers.new("fewer", "DECIMATE")
        dec.ratio = ratio
        apply_modifiers(out)
    return out


def uv_map(obj):
    """Cylindrical around the figure's axis: u round the body, v up it."""
    mesh = obj.data
    uv = mesh.uv_layers.new(name="UVMap")
    for loop in mesh.loops:
        co = mesh.vertices[loop.vertex_index].co
        u = math.atan2(co.x, -co.y) / (2 * math.pi) + 0.5
        uv.data[loop.index].uv = (u, co.z / 1.8)


def material(name, rgb, rough):
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (*rgb, 1.0)
    bsdf.inputs["Roughness"].default_value = rough
    return m


def srgb_to_linear(c):
    return tuple(x / 12.92 if x <= 0.04045 else ((x + 0.055) / 1.055) ** 2.4 for x in c)


# ------------------------------------------------------------------ rig and weights

def make_rig():
    arm = bpy.data.armatures.new("rig")
    rig = bpy.data.objects.new("rig", arm)
    bpy.context.collection.objects.link(rig)
    bpy.context.view_layer.objects.active = rig
    rig.select_set(True)
    bpy.ops.object.mode_set(mode="EDIT")
    for name, parent, head, tail in all_bones():
        b = arm.edit_bones.new(name)
        b.head, b.tail, b.roll = head, tail, 0.0
        if parent:
            b.parent = arm.edit_bones[parent]
    bpy.ops.object.mode_set(mode="OBJECT")
    rig.select_set(False)
    return rig


def segment_distance(p, a, b):
    ab = b - a
    t = max(0.0, min(1.0, (p - a).dot(ab) / ab.length_squared))
    return (p - (a + ab * t)).length


def skin_to(obj, rig, only=None):
    """Weights from the distance to each bone (the two nearest, 1/d^4), never across the body's middle."""
    bones = [(n, Vector(h), Vector(t)) for n, _, h, t in all_bones()]
    groups = {n: obj.vertex_groups.new(name=n) for n, _, _ in bones}
    for v in obj.data.vertices:
        if only:
            groups[only].add([v.index], 1.0, "REPLACE")
            continue
        p = v.co
        cands = []
        for n, h, t in bones:
            if (n.endswith(".L") and p.x < -0.02) or (n.endswith(".R") and p.x > 0.02):
                continue
            # The arms own nothing inside the torso, the legs nothing above the hips.
            if ("arm" in n or "hand" in n) and abs(p.x) < 0.15:
                continue
            if ("thigh" in n) and p.z > 1.0:
                continue
            cands.append((segment_distance(p, h, t), n))
        cands.sort()
        near = cands[:2]
        ws = [1.0 / max(d, 0.01) ** 4 for d, _ in near]
        total = sum(ws)
        for (d, n), w in zip(near, ws):
            groups[n].add([v.index], w / total, "REPLACE")
    obj.parent = rig
    mod = obj.modifiers.new("rig", "ARMATURE")
    mod.object = rig


# ------------------------------------------------------------------ poses and clips

# A pose: bone -> (x, y, z) degrees about the figure's axes, relative to its
# parent, plus "root": hips offset (x, y) in metres; "grounded" pins the
# lowest point to the ground (False in the air).
def lerp(a, b, t):
    return a + (b - a) * t


def stance(style):
    """What every pose of a style starts from (the zombie's hunch)."""
    if style["kind"] != "zombie":
        return {"upper_arm.L": (0, 22, 0), "upper_arm.R": (0, -22, 0), "forearm.L": (-10, 0, 0),
                "forearm.R": (-10, 0, 0)}
    return {"spine": (28, 0, 0), "chest": (20, 0, 6), "neck": (-18, 0, 0), "head": (-18, 0, 8),
            "upper_arm.L": (-62, 14, 0), "upper_arm.R": (-48, -10, 0), "forearm.L": (-22, 0, 0),
            "forearm.R": (-35, 0, 0), "hand.L": (20, 0, 0), "hand.R": (25, 0, 0),
            "thigh.L": (-14, 0, -4), "thigh.R": (-10, 0, 6), "shin.L": (22, 0, 0), "shin.R": (18, 0, 0),
            "foot.L": (-8, 0, 0), "foot.R": (-8, 0, 0)}


def add(pose, bone, rot):
    x, y, z = pose.get(bone, (0, 0, 0))
    pose[bone] = (x + rot[0], y + rot[1], z + rot[2])


def smooth(x):
    x = max(0.0, min(1.0, x))
    return x * x * (3 - 2 * x)


def keyed(t, keys):
    """Bone angles eased between timed key poses [(seconds, {bone: (x, y, z)}), ...]."""
    if t <= keys[0][0]:
        return dict(keys[0][1])
    for (t0, a), (t1, b) in zip(keys, keys[1:]):
        if t <= t1:
            w = smooth((t - t0) / (t1 - t0))
            out = {}
            for bone in set(a) | set(b):
                p, q = a.get(bone, (0, 0, 0)), b.get(bone, (0, 0, 0))
                out[bone] = tuple(lerp(p[i], q[i], w) for i in range(3))
            return out
    return dict(keys[-1][1])


def kick(t, rise, fall):
    """A blow's push: up to 1 in `rise` seconds, then dying away at `fall` per second."""
    return t / rise if t < rise else math.exp(-(t - rise) * fall)


AIM_LONG = {"upper_arm.R": (-80, 0, 20), "forearm.R": (-20, 0, 0), "hand.R": (-10, 0, 0),
            "upper_arm.L": (-70, 0, -35), "forearm.L": (-55, 0, 0)}
AIM_PISTOL = {"upper_arm.R": (-88, 0, 12), "forearm.R": (-4, 0, 0), "hand.R": (-2, 0, 0),
              "upper_arm.L": (-82, 0, -30), "forearm.L": (-25, 0, 0)}


def aiming(pose, arms, k=0.0, lean=1.0):
    add(pose, "chest", (-6 * k, 0, -12 * lean))
    add(pose, "spine", (0, 0, -10 * lean))
    add(pose, "head", (0, 0, 18 * lean))
    pose.update(arms)
    add(pose, "thigh.L", (-8, 0, 4))
    add(pose, "thigh.R", (6, 0, -4))
    add(pose, "shin.L", (10, 0, 0))
    add(pose, "shin.R", (8, 0, 0))


def fallen(t, buckle_s, start, fall_s):
    """How far a death has gone: knees giving, the fall (quickening, as under gravity), the landing's rebound."""
    buckle = min(1.0, t / buckle_s)
    fall = max(0.0, min(1.0, (t - start) / fall_s)) ** 2
    land = max(0.0, t - start - fall_s)
    bounce = math.exp(-land * 9) * math.sin(land * 22) if land > 0 else 0.0
    return buckle, fall, bounce


def dying_stance(style, fall):
    """A death starts from the stance; the zombie's hunch lets go as it falls."""
    keep = 1.0 if style["kind"] != "zombie" else 1.0 - fall
    return {bone: tuple(r * keep for r in rot) for bone, rot in stance(style).items()}


def pose_at(clip, t, style):
    """The clip's pose t seconds in (bone angles, plus "root": the hips moved (x, y) in metres)."""
    pose = dict(stance(style))
    zombie = style["kind"] == "zombie"
    tau = 2 * math.pi
    if clip == "idle":
        b = math.sin(tau * t / 2.0)
        add(pose, "chest", (1.5 * b, 0, 0))
        add(pose, "head", (-1.0 * b, 2 * math.sin(tau * t / 4.0), 0))
        add(pose, "upper_arm.L", (2 * b, 0, 0))
        add(pose, "upper_arm.R", (2 * b, 0, 0))
        if zombie:
            add(pose, "spine", (0, 0, 4 * math.sin(tau * t / 2.0)))
    elif clip in ("walk", "run"):
        period = clip_length(clip, style)
        ph = tau * t / period
        swing, knee, arm, lean = (26, 38, 16, 3) if clip == "walk" else (42, 75, 38, 12)
        for side, s in (("L", 1), ("R", -1)):
            c = math.sin(ph) * s
            add(pose, "thigh." + side, (-swing * c, 0, 0))
            # The knee folds while the leg swings forward, straight as it lands.
            fold = max(0.0, math.sin(ph + (math.pi / 2 if s > 0 else -math.pi / 2)))
            add(pose, "shin." + side, (knee * fold + 4, 0, 0))
            add(pose, "foot." + side, (-8 * c, 0, 0))
            if not zombie:
                add(pose, "upper_arm." + side, (arm * c, 0, 0))
                add(pose, "forearm." + side, (-(20 if clip == "walk" else 75), 0, 0))
            else:
                add(pose, "upper_arm." + side, (6 * c, 0, 0))
        add(pose, "spine", (lean, 0, 4 * math.sin(ph)))
        add(pose, "hips", (0, 0, -5 * math.sin(ph)))
    elif clip == "strafe":
        # Side steps: the legs open and close, each lifting as it moves; played
        # backwards it steps the other way.
        ph = tau * t / clip_length(clip, style)
        for side, s, off in (("L", 1, 0.0), ("R", -1, math.pi)):
            open_ = (1 + math.sin(ph + off)) / 2
            lift = max(0.0, math.cos(ph + off))
            add(pose, "thigh." + side, (-16 * lift, -s * 13 * open_, 0))
            add(pose, "shin." + side, (30 * lift + 3, 0, 0))
        add(pose, "spine", (2, 3 * math.sin(ph), 0))
    elif clip == "carry":
        # A gun held low and ready in the right hand (the client lays it over the gait's arm).
        pose["upper_arm.R"] = (-22 + 2 * math.sin(tau * t / 2.0), 0, 10)
        pose["forearm.R"] = (-58, 0, 0)
        pose["hand.R"] = (-6, 0, 0)
    elif clip == "carry_melee":
        # A blade held up before the body.
        pose["upper_arm.R"] = (-18 + 2 * math.sin(tau * t / 2.0), 0, 6)
        pose["forearm.R"] = (-82, 0, 0)
        pose["hand.R"] = (-12, 0, 0)
    elif clip in ("aim", "fire"):
        k = math.exp(-t * 30) * (1 - math.exp(-t * 200)) if clip == "fire" else 0.0
        arms = dict(AIM_LONG)
        arms["upper_arm.R"] = (-80 - 10 * k, 0, 20)
        arms["forearm.R"] = (-20 - 10 * k, 0, 0)
        aiming(pose, arms, k)
    elif clip in ("aim_pistol", "fire_pistol"):
        # A pistol at arm's length in both hands; a shot flicks the wrists up.
        k = kick(t, 0.02, 28) if clip == "fire_pistol" else 0.0
        arms = dict(AIM_PISTOL)
        arms["upper_arm.R"] = (-88 - 5 * k, 0, 12)
        arms["forearm.R"] = (-4 - 18 * k, 0, 0)
        arms["hand.R"] = (-2 - 14 * k, 0, 0)
        arms["forearm.L"] = (-25 - 12 * k, 0, 0)
        aiming(pose, arms, 0.0, 0.6)
    elif clip == "fire_large":
        # The large gun's shove: the chest thrown back and the body rocked on its heels.
        k = kick(t, 0.03, 12)
        arms = dict(AIM_LONG)
        arms["upper_arm.R"] = (-80 - 16 * k, 0, 20)
        arms["forearm.R"] = (-20 - 12 * k, 0, 0)
        arms["upper_arm.L"] = (-70 - 12 * k, 0, -35)
        aiming(pose, arms, 2.2 * k)
        add(pose, "spine", (-6 * k, 0, 0))
        add(pose, "head", (-8 * k, 0, 0))
        pose["root"] = (0, 0.05 * k)
    elif clip == "reload":
        # The gun lowered across the chest; the off hand fetches a magazine from
        # the belt, seats it, slaps it home; back to the aim.
        low = {"upper_arm.R": (-48, 0, 18), "forearm.R": (-62, 0, 0), "hand.R": (-5, 0, 0)}
        aim = dict(AIM_LONG)
        keys = [(0.0, dict(aim)),
                (0.22, dict(low, **{"upper_arm.L": (-30, 0, -30), "forearm.L": (-70, 0, 0), "neck": (12, 0, 0)})),
                (0.5, dict(low, **{"upper_arm.L": (12, 22, -15), "forearm.L": (-55, 0, 0), "neck": (14, 0, 8)})),
                (0.8, dict(low, **{"upper_arm.L": (-52, 0, -40), "forearm.L": (-85, 0, 0), "neck": (16, 0, 4)})),
                (0.92, dict(low, **{"upper_arm.L": (-60, 0, -32), "forearm.L": (-70, 0, 0), "neck": (10, 0, 0),
                                    "chest": (4, 0, -6)})),
                (1.3, dict(aim))]
        pose.update(keyed(t, keys))
        add(pose, "chest", (0, 0, -8))
    elif clip == "melee":
        if not zombie:
            # Wound up over the right shoulder, cut across to the left, followed through, recovered.
            keys = [(0.0, {"upper_arm.R": (-25, 0, 0), "forearm.R": (-35, 0, 0)}),
                    (0.14, {"upper_arm.R": (-105, 0, 35), "forearm.R": (-75, 0, 0), "chest": (-4, 0, -24),
                            "spine": (0, 0, -8), "hand.R": (-20, 0, 0)}),
                    (0.28, {"upper_arm.R": (-70, 0, -55), "forearm.R": (-12, 0, 0), "chest": (8, 0, 28),
                            "spine": (10, 0, 10), "hand.R": (15, 0, 0)}),
                    (0.36, {"upper_arm.R": (-50, 0, -60), "forearm.R": (-20, 0, 0), "chest": (8, 0, 32),
                            "spine": (8, 0, 12)}),
                    (0.6, {"upper_arm.R": (-25, 0, 0), "forearm.R": (-35, 0, 0)})]
            pose.update({k: v for k, v in keyed(t, keys).items() if k.startswith(("upper_arm.R", "forearm.R", "hand.R"))})
            for bone, rot in keyed(t, keys).items():
                if not bone.startswith(("upper_arm.R", "forearm.R", "hand.R")):
                    add(pose, bone, rot)
            add(pose, "thigh.L", (-10, 0, 0))
            add(pose, "shin.L", (12, 0, 0))
        else:
            # Both claws raised and raked down, the body lunging after them.
            keys = [(0.0, {}), (0.16, {"upper_arm.L": (-60, 0, 0), "upper_arm.R": (-70, 0, 0), "spine": (-10, 0, 0)}),
                    (0.32, {"upper_arm.L": (40, 0, 0), "upper_arm.R": (35, 0, 0), "spine": (16, 0, 0),
                            "chest": (8, 0, 0)}),
                    (0.6, {})]
            for bone, rot in keyed(t, keys).items():
                add(pose, bone, rot)
    elif clip.startswith("hit_"):
        # Thrown away from the blow, recovering.
        k = kick(t, 0.07, 8)
        side = clip[4:]
        if side == "front":
            rots = {"spine": (-10, 0, 0), "chest": (-14, 0, 0), "neck": (-10, 0, 0), "head": (-12, 0, 0),
                    "upper_arm.L": (14, 0, 0), "upper_arm.R": (14, 0, 0)}
        elif side == "back":
            rots = {"spine": (14, 0, 0), "chest": (10, 0, 0), "head": (15, 0, 0),
                    "upper_arm.L": (-14, 0, 0), "upper_arm.R": (-14, 0, 0)}
        else:
            s = 1 if side == "left" else -1
            rots = {"spine": (0, -8 * s, 0), "chest": (0, -12 * s, 15 * s), "head": (0, -10 * s, 0),
                    "upper_arm.L" if s > 0 else "upper_arm.R": (0, 0, 0)}
        for bone, rot in rots.items():
            add(pose, bone, tuple(r * k for r in rot))
        add(pose, "shin.L", (10 * k, 0, 0))
        add(pose, "shin.R", (10 * k, 0, 0))
        add(pose, "thigh.L", (-6 * k, 0, 0))
        add(pose, "thigh.R", (-6 * k, 0, 0))
    elif clip == "death":
        # The knees give, then the body drops backwards under gravity, lands,
        # rebounds a little and settles, arms thrown out.
        buckle, fall, bounce = fallen(t, 0.25, 0.15, 0.5)
        tip = 84 * fall - 5 * bounce
        pose = dying_stance(style, fall)
        add(pose, "hips", (-tip, 0, 6 * fall))
        add(pose, "spine", (12 * buckle - 10 * fall, 0, 0))
        add(pose, "chest", (-8 * fall, 0, -6 * fall))
        add(pose, "neck", (18 * fall - 10 * bounce, 0, 0))
        add(pose, "head", (10 * fall, 0, 25 * fall))
        for side, s in (("L", 1), ("R", -1)):
            add(pose, "thigh." + side, (-30 * buckle + (14 if s > 0 else 4) * fall, 0, s * 6 * fall))
            add(pose, "shin." + side, (50 * buckle - (30 if s > 0 else 10) * fall, 0, 0))
            add(pose, "upper_arm." + side, (-40 * fall + 20 * buckle, s * 50 * fall, 0))
            add(pose, "forearm." + side, (-30 * fall, 0, 0))
        pose["root"] = (0, 0.45 * fall)
    elif clip == "death_front":
        # Dropped to the knees, then pitched forward onto the chest, arms
        # coming up too late to break the fall, the face turned aside.
        buckle, fall, bounce = fallen(t, 0.3, 0.25, 0.65)
        pose = dying_stance(style, fall)
        add(pose, "hips", (86 * fall - 4 * bounce, 0, -8 * fall))
        add(pose, "spine", (10 * buckle - 6 * fall, 0, 0))
        add(pose, "neck", (-20 * fall + 8 * bounce, 0, 0))
        add(pose, "head", (-10 * fall, 0, 45 * fall))
        for side, s in (("L", 1), ("R", -1)):
            add(pose, "thigh." + side, (-45 * buckle + 52 * fall, 0, s * 4 * fall))
            add(pose, "shin." + side, (75 * buckle - 68 * fall, 0, 0))
            add(pose, "foot." + side, (20 * fall, 0, 0))
            add(pose, "upper_arm." + side, (-12 * fall, -s * 55 * fall, 0))
            add(pose, "forearm." + side, (-35 * fall, 0, 0))
        pose["root"] = (0, -0.55 * fall)
    elif clip == "death_side":
        # Spun by the blow, the legs folding unevenly, down onto the right side.
        buckle, fall, bounce = fallen(t, 0.3, 0.2, 0.5)
        turn = smooth(t / 0.35)
        pose = dying_stance(style, fall)
        add(pose, "hips", (-12 * fall, -78 * fall + 4 * bounce, 30 * turn))
        add(pose, "spine", (8 * buckle, -6 * fall, 12 * turn))
        add(pose, "chest", (0, -8 * fall, 8 * turn))
        add(pose, "head", (0, 20 * fall - 6 * bounce, 10 * fall))
        add(pose, "thigh.L", (-50 * buckle + 10 * fall, 0, 0))
        add(pose, "shin.L", (80 * buckle - 20 * fall, 0, 0))
        add(pose, "thigh.R", (-20 * buckle, 0, 0))
        add(pose, "shin.R", (40 * buckle, 0, 0))
        # The upper arm falls along the body, not held up in the air.
        add(pose, "upper_arm.L", (-8 * fall, 30 * fall, 0))
        add(pose, "forearm.L", (-6 * fall, 0, 0))
        add(pose, "upper_arm.R", (-75 * fall, 10 * fall, 0))
        add(pose, "forearm.R", (-20 * fall, 0, 0))
        pose["root"] = (-0.5 * fall, 0.1 * fall)
    elif clip == "drop_fall":
        # In the air: arms out for balance, legs bent and pedalling a little.
        w = math.sin(tau * t / clip_length(clip, style))
        pose["upper_arm.L"] = (-70 + 8 * w, -30, 0)
        pose["upper_arm.R"] = (-70 - 8 * w, 30, 0)
        pose["forearm.L"] = (-55, 0, 0)
        pose["forearm.R"] = (-55, 0, 0)
        add(pose, "thigh.L", (-32 + 10 * w, 0, 0))
        add(pose, "shin.L", (48 + 10 * w, 0, 0))
        add(pose, "thigh.R", (-14 - 10 * w, 0, 0))
        add(pose, "shin.R", (30 - 10 * w, 0, 0))
        add(pose, "head", (12, 0, 0))
    elif clip == "drop_land":
        # The landing taken in the legs: down into a deep crouch, a hand out, up again.
        crouch = {"thigh.L": (-85, 0, 6), "thigh.R": (-75, 0, -6), "shin.L": (115, 0, 0), "shin.R": (105, 0, 0),
                  "foot.L": (-30, 0, 0), "foot.R": (-30, 0, 0), "spine": (28, 0, 0), "chest": (10, 0, 0),
                  "head": (-20, 0, 0), "upper_arm.L": (-45, -10, 0), "upper_arm.R": (-35, 10, 0),
                  "forearm.L": (-20, 0, 0), "forearm.R": (-30, 0, 0)}
        keys = [(0.0, {"thigh.L": (-25, 0, 0), "thigh.R": (-20, 0, 0), "shin.L": (35, 0, 0), "shin.R": (30, 0, 0),
                       "foot.L": (-10, 0, 0), "foot.R": (-10, 0, 0)}),
                (0.12, crouch), (0.3, crouch), (0.75, {})]
        for bone, rot in keyed(t, keys).items():
            add(pose, bone, rot)
    return pose


CLIP_LENGTH = {"idle": 2.0, "walk": 1.0, "run": 0.64, "strafe": 0.9, "carry": 2.0, "carry_melee": 2.0, "aim": 1.0, "aim_pistol": 1.0, "fire": 0.25,
               "fire_pistol": 0.2, "fire_large": 0.4, "reload": 1.3, "melee": 0.6, "hit_front": 0.45,
               "hit_back": 0.45, "hit_left": 0.45, "hit_right": 0.45, "death": 1.4, "death_front": 1.5,
               "death_side": 1.5, "drop_fall": 1.0, "drop_land": 0.75}


def clip_length(clip, style):
    n = CLIP_LENGTH[clip]
    if style["kind"] == "zombie" and clip in ("walk", "run", "strafe"):
        n *= 1.3
    return n


def limited(bone, rot):
    """The turn as a quaternion, kept inside the joint's limits (a hinge bends only its own way)."""
    lim = LIMITS[bone.split(".")[0]]
    x, y, z = rot
    if "hinge" in lim:
        sign = lim["hinge"][0]
        x, y, z = (max(0.0, x * sign) * sign, 0.0, 0.0)
    q = Euler((math.radians(x), math.radians(y), math.radians(z)), "XYZ").to_quaternion()
    if math.degrees(q.angle) > lim["maxDeg"] - 1:
        q = Quaternion(q.axis, math.radians(lim["maxDeg"] - 1))
    return q


def lowest_point(objects):
    """The lowest point of the meshes as posed now."""
    dg = bpy.context.evaluated_depsgraph_get()
    low = math.inf
    for obj in objects:
        ev = obj.evaluated_get(dg)
        mesh = ev.to_mesh()
        low = min([low] + [(ev.matrix_world @ v.co).z for v in mesh.vertices])
        ev.to_mesh_clear()
    return low


def key_clips(rig, style, ground):
    """Poses each frame with no action bound (so nothing overrides it), then keys the frames."""
    pbones = rig.pose.bones
    rest = {pb.name: pb.bone.matrix_local.to_quaternion() for pb in pbones}
    rig.animation_data_create()
    for pb in pbones:
        pb.rotation_mode = "QUATERNION"
    for clip in CLIPS:
        rig.animation_data.action = None
        frames = int(round(clip_length(clip, style) * FPS))
        keys = {pb.name: [] for pb in pbones}
        hips_keys = []
        for f in range(frames + 1):
            pose = pose_at(clip, f / FPS, style)
            root = pose.pop("root", (0, 0))
            for pb in pbones:
                q = limited(pb.name, pose.get(pb.name, (0, 0, 0)))
                b = rest[pb.name]
                pb.rotation_quaternion = b.inverted() @ q @ b
                pb.location = (0, 0, 0)
                keys[pb.name].append(tuple(pb.rotation_quaternion))
            bpy.context.view_layer.update()
            # Pin the lowest point of the posed body to the ground (not in the air).
            drop = 0.0 if clip in AIRBORNE else -lowest_point(ground)
            hips_keys.append(tuple(rest["hips"].inverted() @ Vector((root[0], root[1], drop))))
        act = bpy.data.actions.new(clip)
        def curve(path, index, group, values):
            fc = act.fcurves.new(path, index=index, action_group=group)
            fc.keyframe_points.add(len(values))
            for k, v in enumerate(values):
                fc.keyframe_points[k].co = (k + 1, v)
                fc.keyframe_points[k].interpolation = "LINEAR"
        for pb in pbones:
            path = 'pose.bones["%s"].rotation_quaternion' % pb.name
            for i in range(4):
                curve(path, i, pb.name, [q[i] for q in keys[pb.name]])
        for i in range(3):
            curve('pose.bones["hips"].location', i, "hips", [v[i] for v in hips_keys])
        track = rig.animation_data.nla_tracks.new()
        track.name = clip
        track.strips.new(clip, 1, act)
    rig.animation_data.action = None
    for pb in pbones:
        pb.rotation_quaternion = (1, 0, 0, 0)
        pb.location = (0, 0, 0)


# ------------------------------------------------------------------ figures

FIGURES = {
    "human": {"kind": "human", "build": "normal", "hair": "short", "skin": (0.80, 0.62, 0.49),
              "shirt": (0.30, 0.40, 0.58), "trousers": (0.20, 0.21, 0.25), "shoes": (0.12, 0.10, 0.09),
              "hair_color": (0.20, 0.13, 0.08)},
    "zombie": {"kind": "zombie", "build": "normal", "hair": "long", "skin": (0.52, 0.60, 0.44),
               "shirt": (0.42, 0.36, 0.30), "trousers": (0.25, 0.24, 0.22), "shoes": (0.15, 0.12, 0.10),
               "hair_color": (0.13, 0.12, 0.10)},
}


def build(name, style, out_dir):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.context.scene.render.fps = FPS
    rig = make_rig()
    body = make_body(style)
    zombie = style["kind"] == "zombie"
    tear = 0.16 if zombie else 0.0
    arm_end = 0.3 if not zombie else 0.27
    # The shirt's body and its sleeves apart (a hero's sleeves may differ), a belt over the waist.
    shirt, on_top = shell(body, "shirt", lambda c: 0.86 < c.z < 1.49 and abs(c.x) < 0.2, 0.02, tear, 1)
    sleeves, on_arms = shell(body, "sleeves", lambda c: 0.86 < c.z < 1.49 and 0.2 <= abs(c.x) < arm_end, 0.02,
                             tear, 3)
    trousers, on_legs = shell(body, "trousers", lambda c: (0.14 if not zombie else 0.3) < c.z < 0.99 and abs(c.x) < 0.25,
                     0.009, tear, 2)
    belt, _ = shell(body, "belt", lambda c: 0.93 < c.z < 1.0 and abs(c.x) < 0.2, 0.026)
    shoes, on_feet = shell(body, "shoes", lambda c: c.z < 0.15, 0.01)
    uncover(body, on_top | on_arms | on_legs | on_feet)
    hairs = [make_hair(kind) for kind in ("short", "long", "crest")]
    eyes = make_eyes()
    colours = [(body, "skin", style["skin"], 0.6), (shirt, "shirt", style["shirt"], 0.85),
               (sleeves, "sleeves", style["shirt"], 0.85), (trousers, "trousers", style["trousers"], 0.9),
               (belt, "belt", style["shoes"], 0.5), (shoes, "shoes", style["shoes"], 0.5),
               (eyes, "eyes", (0.05, 0.05, 0.05), 0.2)] + [(h, "hair", style["hair_color"], 0.7) for h in hairs]
    for obj, mname, rgb, rough in colours:
        obj.data.materials.append(material(mname, srgb_to_linear(rgb), rough))
        uv_map(obj)
    # Far copies with about a third of the triangles, for figures a few pixels tall (no eyes, no belt).
    # The hair is small already, and its normals (which the collapse follows) vary run to run.
    clothed = [body, shirt, sleeves, trousers, shoes]
    far = [far_copy(o) for o in clothed]
    far_hair = [far_copy(h, None) for h in hairs]
    # And tiny copies for figures a few dozen pixels tall or less (crowds far off, the minimap).
    tiny = [far_copy(o, 0.1, "_tiny") for o in clothed]
    tiny_hair = [make_hair(kind, (6, 4), "_tiny") for kind in ("short", "long", "crest")]
    for h in tiny_hair:
        h.data.materials.append(material("hair", srgb_to_linear(style["hair_color"]), 0.7))
        uv_map(h)
    for obj in clothed + [belt] + far + tiny:
        skin_to(obj, rig)
    for obj in hairs + far_hair + tiny_hair + [eyes]:
        skin_to(obj, rig, only="head")
    key_clips(rig, style, [body, shoes, shirt, sleeves, trousers])
    path = os.path.join(out_dir, name + ".glb")
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", export_skins=True, export_animations=True,
                              export_nla_strips=True, export_apply=False, export_yup=True,
                              export_texcoords=True, export_normals=True, export_colors=False,
                              export_current_frame=False)
    stamp(path, name)


def stamp(path, figure):
    """Says in the file which script made it, and each joint's limits."""
    with open(path, "rb") as f:
        data = f.read()
    magic, version, _ = struct.unpack_from("<III", data, 0)
    jlen, jtype = struct.unpack_from("<II", data, 12)
    doc = json.loads(data[20:20 + jlen])
    rest = data[20 + jlen:]
    doc["asset"]["generator"] = SCRIPT + " (Blender %s glTF exporter)" % bpy.app.version_string
    doc["asset"]["extras"] = {"source": SCRIPT, "figure": figure, "clips": CLIPS}
    for mesh in doc.get("meshes", []):
        if mesh.get("name", "").endswith("_far"):
            mesh["extras"] = {"lod": 1}
        if mesh.get("name", "").endswith("_tiny"):
            mesh["extras"] = {"lod": 2}
    for node in doc.get("nodes", []):
        base = node.get("name", "").split(".")[0]
        if base in LIMITS:
            node["extras"] = LIMITS[base]
    text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
    text += b" " * ((4 - len(text) % 4) % 4)
    out = struct.pack("<II", len(text), jtype) + text + rest
    with open(path, "wb") as f:
        f.write(struct.pack("<III", magic, version, 12 + len(out)) + out)


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    out_dir = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(out_dir, exist_ok=True)
    for name, style in FIGURES.items():
        build(name, style, out_dir)


main()
