# Shared by the world scripts (yard.py, village.py), run inside Blender: shapes
# built in the engine's frame (y up, left-handed; the glTF loader mirrors x
# back), box-projected UVs in metres, materials whose textures (base colour,
# normal, roughness) are drawn here with numpy, and the export with the file
# stamped with its script, its nodes' roles and its textures.
import io
import json
import math
import os
import struct
import sys

import bmesh
import bpy
import numpy as np
from mathutils import Vector

TEX = 256


def engine_to_blender(p):
    # engine (x, y, z) -> glTF (-x, y, z) -> Blender (-x, -z, y)
    return (-p[0], -p[2], p[1])


def reset():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def load_json(path):
    with open(path) as f:
        return json.load(f)


# ------------------------------------------------------------------ shapes

class Shape:
    """Faces in the engine's frame, each with the way it faces and its material."""

    def __init__(self):
        self.faces = []  # (points, outward normal, material)

    def poly(self, pts, normal, mat):
        self.faces.append(([tuple(p) for p in pts], tuple(normal), mat))

    def box(self, centre, size, mat, yaw=0.0, skip=()):
        cx, cy, cz = centre
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
        c, s = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

        def P(x, y, z):
            return (cx + x * c + z * s, cy + y, cz - x * s + z * c)

        def N(x, y, z):
            return (x * c + z * s, y, -x * s + z * c)
        sides = {
            "top": ([(-hx, hy, -hz), (hx, hy, -hz), (hx, hy, hz), (-hx, hy, hz)], (0, 1, 0)),
            "bottom": ([(-hx, -hy, -hz), (-hx, -hy, hz), (hx, -hy, hz), (hx, -hy, -hz)], (0, -1, 0)),
            "+x": ([(hx, -hy, -hz), (hx, -hy, hz), (hx, hy, hz), (hx, hy, -hz)], (1, 0, 0)),
            "-x": ([(-hx, -hy, -hz), (-hx, hy, -hz), (-hx, hy, hz), (-hx, -hy, hz)], (-1, 0, 0)),
            "+z": ([(-hx, -hy, hz), (-hx, hy, hz), (hx, hy, hz), (hx, -hy, hz)], (0, 0, 1)),
            "-z": ([(-hx, -hy, -hz), (hx, -hy, -hz), (hx, hy, -hz), (-hx, hy, -hz)], (0, 0, -1)),
        }
        for name, (pts, n) in sides.items():
            if name not in skip:
                self.poly([P(*p) for p in pts], N(*n), mat)

    def gable_roof(self, centre, width, depth, rise, mat, gable_mat, thickness=0.12, missing=None):
        """A pitched roof, ridge along x, eaves at centre's height; `missing`: the
        front slope's part (0..1 from the left) left open (a hole)."""
        cx, cy, cz = centre
        hx, hz = width / 2, depth / 2
        ridge = cy + rise
        slope_n = lambda sz: (0, hz, sz * rise)
        for sz in (1, -1):
            spans = [(0.0, 1.0)]
            if missing and sz == 1:
                spans = [(0.0, missing[0]), (missing[1], 1.0)]
            for a, b in spans:
                x0, x1 = -hx + a * width, -hx + b * width
                pts = [(cx + x0, cy, cz + sz * hz), (cx + x1, cy, cz + sz * hz), (cx + x1, ridge, cz), (cx + x0, ridge, cz)]
                self.poly(pts, slope_n(sz), mat)
                under = [(p[0], p[1] - thickness, p[2]) for p in pts]
                self.poly(under, (0, -hz, -sz * rise), mat)
        for sx in (1, -1):
            gx = cx + sx * (hx - 0.35)
            self.poly([(gx, cy, cz - hz + 0.35), (gx, cy, cz + hz - 0.35), (gx, ridge - 0.3, cz)], (sx, 0, 0), gable_mat)

    def prism_y(self, centre, radius, height, sides, mat, top=True, taper=1.0, yaw=0.0):
        """An upright n-sided prism (a cylinder when sides is large), base at centre."""
        cx, cy, cz = centre
        ring = []
        for k in range(sides):
            a = math.radians(yaw) + 2 * math.pi * k / sides
            ring.append((math.cos(a), math.sin(a)))
        for k in range(sides):
            (c0, s0), (c1, s1) = ring[k], ring[(k + 1) % sides]
            r1 = radius * taper
            pts = [(cx + c0 * radius, cy, cz + s0 * radius), (cx + c1 * radius, cy, cz + s1 * radius),
                   (cx + c1 * r1, cy + height, cz + s1 * r1), (cx + c0 * r1, cy + height, cz + s0 * r1)]
            mid = (math.cos(math.radians(yaw) + 2 * math.pi * (k + 0.5) / sides), 0,
                   math.sin(math.radians(yaw) + 2 * math.pi * (k + 0.5) / sides))
            if r1 < 1e-4:
                pts = pts[:3]
            self.poly(pts, mid, mat)
        if top and taper > 1e-4:
            r1 = radius * taper
            self.poly([(cx + c * r1, cy + height, cz + s * r1) for c, s in ring], (0, 1, 0), mat)

    def blob(self, centre, radii, mat, subdiv=1, seed=0, lumpy=0.12):
        """A lumpy ball (tree crowns, bushes)."""
        bm = bmesh.new()
        bmesh.ops.create_icosphere(bm, subdivisions=subdiv, radius=1.0)
        rng = np.random.default_rng(seed)
        for f in bm.faces:
            pts = []
            for v in f.verts:
                d = v.co.normalized()
                k = 1.0 + lumpy * math.sin(7.0 * d.x + seed) * math.cos(5.0 * d.y - seed) + lumpy * 0.5 * math.sin(9 * d.z)
                pts.append((centre[0] + d.x * radii[0] * k, centre[1] + d.z * radii[1] * k, centre[2] + d.y * radii[2] * k))
            c = f.calc_center_median()
            self.poly(pts, (c.x, c.z, c.y), mat)
        bm.free()
        del rng


def build_object(name, shape, materials, uv_scale, smooth=False, parent=None, mesh=None):
    """The shape as a Blender object (its mesh shared when `mesh` is given)."""
    if mesh is None:
        mesh = bpy.data.meshes.new(name)
        bm = bmesh.new()
        uv = bm.loops.layers.uv.new("UVMap")
        mat_index = {}
        for pts, n, mat in shape.faces:
            if mat not in mat_index:
                mat_index[mat] = len(mat_index)
                mesh.materials.append(materials[mat])
            verts = [bm.verts.new(engine_to_blender(p)) for p in pts]
            try:
                f = bm.faces.new(verts)
            except ValueError:
                continue
            f.material_index = mat_index[mat]
            f.normal_update()
            want = Vector(engine_to_blender(n))
            if f.normal.dot(want) < 0:
                f.normal_flip()
            # Box projection in metres, along the face's main axis.
            ax = max(range(3), key=lambda i: abs(n[i]))
            k = 1.0 / uv_scale.get(mat, 2.0)
            for loop in f.loops:
                co = loop.vert.co
                e = (-co.x, co.z, -co.y)
                u, v = ((e[2], e[1]), (e[0], e[2]), (e[0], e[1]))[ax]
                loop[uv].uv = (u * k, v * k)
            f.smooth = smooth
        if smooth:
            bmesh.ops.remove_doubles(bm, verts=bm.verts, dist=1e-4)
        bm.to_mesh(mesh)
        bm.free()
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.collection.objects.link(obj)
    if parent is not None:
        obj.parent = parent
    return obj


def empty(name, position=(0, 0, 0), parent=None):
    obj = bpy.data.objects.new(name, None)
    bpy.context.collection.objects.link(obj)
    obj.location = engine_to_blender(position)
    if parent is not None:
        obj.parent = parent
    return obj


MINOR = set()  # the nodes of props and plants (the minimap leaves them out)


def instance(name, mesh_obj, position, yaw=0.0, scale=1.0, parent=None, minor=False):
    """A copy sharing `mesh_obj`'s mesh (exported as one mesh, many nodes);
    `scale` one number or the engine's (x, y, z)."""
    if minor:
        MINOR.add(name)
    obj = bpy.data.objects.new(name, mesh_obj.data)
    bpy.context.collection.objects.link(obj)
    obj.location = engine_to_blender(position)
    # The engine's yaw turns +z towards +x; about Blender's +z that is the other way round.
    obj.rotation_euler = (0, 0, math.radians(-yaw))
    sx, sy, sz = (scale, scale, scale) if isinstance(scale, (int, float)) else scale
    obj.scale = (sx, sz, sy)
    if parent is not None:
        obj.parent = parent
    return obj


# ------------------------------------------------------------------ textures

def noise(size, cells, seed, octaves=4):
    """Tileable value noise in 0..1."""
    rng = np.random.default_rng(seed)
    out = np.zeros((size, size))
    amp, total = 1.0, 0.0
    for o in range(octaves):
        n = cells * (2 ** o)
        grid = rng.random((n, n))
        t = np.arange(size) * n / size
        i0 = np.floor(t).astype(int) % n
        i1 = (i0 + 1) % n
        f = t - np.floor(t)
        f = f * f * (3 - 2 * f)
        a = grid[i0][:, i0] * (1 - f)[None, :] + grid[i0][:, i1] * f[None, :]
        b = grid[i1][:, i0] * (1 - f)[None, :] + grid[i1][:, i1] * f[None, :]
        out += amp * (a * (1 - f)[:, None] + b * f[:, None])
        total += amp
        amp *= 0.5
    return out / total


def colour(base, shade, spread=0.5):
    """base (0..1 rgb) scaled by a shade field round 1."""
    s = 1.0 + (shade - 0.5) * 2 * spread
    return np.clip(np.stack([base[i] * s for i in range(3)], axis=-1), 0, 1)


def pattern(kind, seed):
    """(albedo rgb 0..1, height 0..1, roughness 0..1) for a kind of surface."""
    S = TEX
    y, x = np.mgrid[0:S, 0:S] / S
    n1, n2 = noise(S, 4, seed), noise(S, 16, seed + 1, 3)
    if kind == "grass":
        h = 0.6 * n2 + 0.4 * n1
        alb = colour((0.30, 0.45, 0.22), 0.55 * n1 + 0.45 * n2, 0.35)
        alb[..., 0] += (n1 - 0.5) * 0.08
        return alb, h, 0.9 - 0.1 * n2
    if kind == "dirt":
        peb = (noise(S, 24, seed + 2, 2) > 0.68).astype(float)
        h = 0.5 * n1 + 0.3 * n2 + 0.4 * peb
        alb = colour((0.47, 0.38, 0.27), 0.6 * n1 + 0.4 * n2, 0.3) * (1 - 0.15 * peb[..., None]) + 0.1 * peb[..., None]
        return alb, h, 0.95 - 0.2 * peb
    if kind in ("planks", "darkwood", "fence"):
        boards = 8 if kind == "planks" else 4
        row = np.floor(y * boards)
        gap = (np.abs((y * boards) % 1.0 - 0.5) > 0.46).astype(float)
        grain = noise(S, 2, seed + 3, 3)
        rng = np.random.default_rng(seed)
        tone = rng.random(boards)[row.astype(int)]
        streak = np.sin((x * 40 + grain * 9 + row * 3.1)) * 0.5 + 0.5
        base = {"planks": (0.70, 0.56, 0.38), "darkwood": (0.40, 0.27, 0.16), "fence": (0.52, 0.40, 0.27)}[kind]
        alb = colour(base, 0.5 + 0.25 * (tone - 0.5) + 0.25 * (streak - 0.5) + 0.2 * (n2 - 0.5), 0.5)
        alb *= (1 - 0.6 * gap)[..., None]
        h = 0.8 - 0.7 * gap + 0.1 * streak
        return alb, h, 0.8 + 0.1 * gap
    if kind == "roof":
        rows = 8
        r = y * rows
        row = np.floor(r)
        cx = x * 8 + (row % 2) * 0.5
        edge = np.minimum(np.abs(cx % 1.0 - 0.5) > 0.45, 1).astype(float)
        lip = r % 1.0
        rng = np.random.default_rng(seed)
        tone = rng.random((rows, 9))[row.astype(int), np.floor(cx).astype(int) % 9]
        alb = colour((0.55, 0.2, 0.14), 0.5 + 0.3 * (tone - 0.5) + 0.25 * (n2 - 0.5) - 0.3 * (1 - lip) * 0.5, 0.5)
        alb *= (1 - 0.5 * edge)[..., None]
        h = lip * 0.8 + 0.2 * n2 - 0.4 * edge
        return alb, h, 0.7 + 0.2 * n2
    if kind == "stone":
        rows = 6
        row = np.floor(y * rows)
        cx = x * 4 + (row % 2) * 0.5
        mortar = ((np.abs((y * rows) % 1.0 - 0.5) > 0.44) | (np.abs(cx % 1.0 - 0.5) > 0.46)).astype(float)
        rng = np.random.default_rng(seed)
        tone = rng.random((rows, 5))[row.astype(int), np.floor(cx).astype(int) % 5]
        alb = colour((0.55, 0.54, 0.52), 0.5 + 0.3 * (tone - 0.5) + 0.3 * (n2 - 0.5), 0.45)
        alb = alb * (1 - mortar[..., None]) + np.array([0.38, 0.36, 0.33]) * mortar[..., None]
        h = 0.9 - 0.7 * mortar + 0.15 * n2
        return alb, h, 0.85 + 0.1 * mortar
    if kind == "bark":
        streak = np.sin(x * 50 + noise(S, 3, seed + 4, 3) * 12) * 0.5 + 0.5
        alb = colour((0.38, 0.27, 0.17), 0.6 * streak + 0.4 * n2, 0.45)
        return alb, streak, 0.9 + 0 * x
    if kind == "leaves":
        clumps = noise(S, 12, seed + 5, 3)
        alb = colour((0.20, 0.42, 0.18), 0.7 * clumps + 0.3 * n1, 0.55)
        return alb, clumps, 0.75 + 0.1 * clumps
    if kind == "glass":
        alb = colour((0.16, 0.2, 0.26), 0.5 + 0.3 * (y - 0.5) + 0.1 * (n2 - 0.5), 0.6)
        return alb, 0.5 + 0 * x, 0.15 + 0.1 * n2
    if kind == "soot":
        alb = colour((0.16, 0.14, 0.13), 0.5 * n1 + 0.5 * n2, 0.6)
        return alb, n2, 0.95 + 0 * x
    raise ValueError(kind)


def encode(rgb, fmt):
    from PIL import Image
    img = Image.fromarray(np.clip(rgb * 255 + 0.5, 0, 255).astype(np.uint8), "RGB")
    buf = io.BytesIO()
    if fmt == "jpeg":
        img.save(buf, "JPEG", quality=82, optimize=True)
    else:
        img.save(buf, "PNG", optimize=True)
    return buf.getvalue()


def texture_set(kind, seed):
    """JPEG base colour, normal and roughness (glTF's metallic-roughness: G rough, B metal)."""
    alb, h, rough = pattern(kind, seed)
    gx = (np.roll(h, -1, axis=1) - np.roll(h, 1, axis=1)) * 2.0
    gy = (np.roll(h, -1, axis=0) - np.roll(h, 1, axis=0)) * 2.0
    n = np.stack([-gx, gy, np.ones_like(h)], axis=-1)
    n /= np.linalg.norm(n, axis=-1, keepdims=True)
    mr = np.stack([np.ones_like(h), np.clip(rough, 0, 1), np.zeros_like(h)], axis=-1)
    return {"base": encode(alb, "jpeg"), "normal": encode(n * 0.5 + 0.5, "jpeg"), "rough": encode(mr, "jpeg")}


def materials(kinds):
    """A Blender material per kind (textures are added at the stamp)."""
    out = {}
    for k in kinds:
        m = bpy.data.materials.new(k)
        m.use_nodes = True
        bsdf = m.node_tree.nodes.get("Principled BSDF")
        bsdf.inputs["Base Color"].default_value = (1, 1, 1, 1)
        bsdf.inputs["Roughness"].default_value = 1.0
        bsdf.inputs["Metallic"].default_value = 0.0
        out[k] = m
    return out


# ------------------------------------------------------------------ export

def export(path, script, node_extras, asset_extras, kinds):
    bpy.ops.export_scene.gltf(filepath=path, export_format="GLB", export_yup=True, export_apply=True,
                              export_texcoords=True, export_normals=True, export_colors=False,
                              export_materials="EXPORT", export_animations=False, export_skins=False,
                              export_extras=False, export_cameras=False, export_lights=False)
    stamp(path, script, node_extras, asset_extras, kinds)


def stamp(path, script, node_extras, asset_extras, kinds):
    """Names the script, marks the nodes' roles and puts each material's textures in the binary chunk."""
    with open(path, "rb") as f:
        data = f.read()
    magic, version, _ = struct.unpack_from("<III", data, 0)
    jlen, jtype = struct.unpack_from("<II", data, 12)
    doc = json.loads(data[20:20 + jlen])
    blen, btype = struct.unpack_from("<II", data, 20 + jlen)
    binary = bytearray(data[28 + jlen:28 + jlen + blen])
    doc["asset"]["generator"] = script + " (Blender %s glTF exporter)" % bpy.app.version_string
    doc["asset"]["extras"] = dict(asset_extras, source=script, kind="world")
    for node in doc.get("nodes", []):
        if node.get("name") in node_extras:
            node["extras"] = node_extras[node["name"]]
        if node.get("name") in MINOR:
            node["extras"] = dict(node.get("extras", {}), minor=True)
    images, textures = doc.setdefault("images", []), doc.setdefault("textures", [])
    doc["samplers"] = [{"magFilter": 9729, "minFilter": 9987, "wrapS": 10497, "wrapT": 10497}]
    views = doc["bufferViews"]
    for mat in doc.get("materials", []):
        kind = mat["name"]
        seed = sorted(kinds).index(kind) * 7 + 3
        tex = texture_set(kind, seed)
        index = {}
        for role in ("base", "normal", "rough"):
            while len(binary) % 4:
                binary.append(0)
            views.append({"buffer": 0, "byteOffset": len(binary), "byteLength": len(tex[role])})
            binary += tex[role]
            images.append({"bufferView": len(views) - 1, "mimeType": "image/jpeg", "name": kind + "_" + role})
            textures.append({"sampler": 0, "source": len(images) - 1})
            index[role] = len(textures) - 1
        pbr = mat.setdefault("pbrMetallicRoughness", {})
        pbr["baseColorTexture"] = {"index": index["base"]}
        pbr["metallicRoughnessTexture"] = {"index": index["rough"]}
        pbr["metallicFactor"] = 0.0
        pbr["roughnessFactor"] = 1.0
        pbr.pop("baseColorFactor", None)
        mat["normalTexture"] = {"index": index["normal"]}
    while len(binary) % 4:
        binary.append(0)
    doc["buffers"][0]["byteLength"] = len(binary)
    text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
    text += b" " * ((4 - len(text) % 4) % 4)
    body = struct.pack("<II", len(text), jtype) + text + struct.pack("<II", len(binary), btype) + bytes(binary)
    with open(path, "wb") as f:
        f.write(struct.pack("<III", magic, version, 12 + len(body)) + body)


def out_dir():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    d = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(d, exist_ok=True)
    return d
