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
from mathutils import Euler, Vector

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

CLIPS = ["idle", "walk", "run", "aim", "fire", "death"]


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
    bmesh.ops.delete(bm, geom=drop, context="FACES")
    drop_loose(bm)
    for v in bm.verts:
        v.co += v.normal * push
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


def make_hair(style):
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=16, v_segments=10, radius=1.0)
    long_hair = style["hair"] == "long"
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
    drop_loose(bm)
    mesh = bpy.data.meshes.new("hair")
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new("hair", mesh)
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


def far_copy(obj, ratio=0.3):
    """A copy with fewer triangles (edges collapsed; None: as many), named NAME_far."""
    out = obj.copy()
    out.data = obj.data.copy()
    out.name = out.data.name = obj.name + "_far"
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


def pose_at(clip, t, style):
    """The clip's pose t seconds in."""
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
        period = 1.0 if clip == "walk" else 0.64
        if zombie:
            period *= 1.3
        ph = tau * t / period
        swing, knee, arm, lean = (26, 38, 16, 3) if clip == "walk" else (44, 85, 38, 12)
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
    elif clip in ("aim", "fire"):
        kick = 0.0
        if clip == "fire":
            kick = math.exp(-t * 30) * (1 - math.exp(-t * 200))
        add(pose, "chest", (-6 * kick, 0, -12))
        add(pose, "spine", (0, 0, -10))
        add(pose, "head", (0, 0, 18))
        pose["upper_arm.R"] = (-80 - 10 * kick, 0, 20)
        pose["forearm.R"] = (-20 - 10 * kick, 0, 0)
        pose["upper_arm.L"] = (-70, 0, -35)
        pose["forearm.L"] = (-55, 0, 0)
        pose["hand.R"] = (-10, 0, 0)
        add(pose, "thigh.L", (-8, 0, 4))
        add(pose, "thigh.R", (6, 0, -4))
        add(pose, "shin.L", (10, 0, 0))
        add(pose, "shin.R", (8, 0, 0))
    elif clip == "death":
        # The knees give, then the body drops backwards under gravity, lands,
        # rebounds a little and settles, arms thrown out.
        buckle = min(1.0, t / 0.25)
        fall = max(0.0, min(1.0, (t - 0.15) / 0.5)) ** 2
        land = max(0.0, t - 0.65)
        bounce = math.exp(-land * 9) * math.sin(land * 22) if land > 0 else 0.0
        tip = 84 * fall - 5 * bounce
        pose = dict(stance(style)) if not zombie else {}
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
    return pose


CLIP_LENGTH = {"idle": 2.0, "walk": 1.0, "run": 0.64, "aim": 1.0, "fire": 0.25, "death": 1.4}


def clip_length(clip, style):
    n = CLIP_LENGTH[clip]
    if style["kind"] == "zombie" and clip in ("walk", "run"):
        n *= 1.3
    return n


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
            for pb in pbones:
                x, y, z = pose.get(pb.name, (0, 0, 0))
                q = Euler((math.radians(x), math.radians(y), math.radians(z)), "XYZ").to_quaternion()
                b = rest[pb.name]
                pb.rotation_quaternion = b.inverted() @ q @ b
                pb.location = (0, 0, 0)
                keys[pb.name].append(tuple(pb.rotation_quaternion))
            bpy.context.view_layer.update()
            # Pin the lowest point of the posed body to the ground.
            hips_keys.append(tuple(rest["hips"].inverted() @ Vector((0, 0, -lowest_point(ground)))))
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
    shirt, on_top = shell(body, "shirt", lambda c: 0.86 < c.z < 1.49 and abs(c.x) < arm_end, 0.02, tear, 1)
    trousers, on_legs = shell(body, "trousers", lambda c: (0.14 if not zombie else 0.3) < c.z < 0.99 and abs(c.x) < 0.25,
                     0.009, tear, 2)
    shoes, on_feet = shell(body, "shoes", lambda c: c.z < 0.15, 0.01)
    uncover(body, on_top | on_legs | on_feet)
    hair = make_hair(style)
    eyes = make_eyes()
    colours = [(body, "skin", style["skin"], 0.6), (shirt, "shirt", style["shirt"], 0.85),
               (trousers, "trousers", style["trousers"], 0.9), (shoes, "shoes", style["shoes"], 0.5),
               (hair, "hair", style["hair_color"], 0.7), (eyes, "eyes", (0.05, 0.05, 0.05), 0.2)]
    for obj, mname, rgb, rough in colours:
        obj.data.materials.append(material(mname, srgb_to_linear(rgb), rough))
        uv_map(obj)
    # Far copies with about a third of the triangles, for figures a few pixels tall (no eyes).
    # The hair is small already, and its normals (which the collapse follows) vary run to run.
    far = [far_copy(o) for o in (body, shirt, trousers, shoes)] + [far_copy(hair, None)]
    for obj in [body, shirt, trousers, shoes] + far[:4]:
        skin_to(obj, rig)
    for obj in (hair, far[4], eyes):
        skin_to(obj, rig, only="head")
    key_clips(rig, style, [body, shoes, shirt, trousers])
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
