#!/usr/bin/env python3
"""Compares two folders of .glb files as geometry, not bytes.

Blender's exporter computes some normals on several threads, so they differ in
the last bit run to run and the vertices it sorts by them come out in another
order. Two files match when their JSON is the same, each primitive has the
same triangles over the same vertices (normals within a tolerance) and every
other buffer's numbers agree within it.
usage: compare_glb.py EXPECTED_DIR ACTUAL_DIR
"""
import json
import os
import struct
import sys

TOLERANCE = 1e-4
SIZES = {5120: ("b", 1), 5121: ("B", 1), 5122: ("h", 2), 5123: ("H", 2), 5125: ("I", 4), 5126: ("f", 4)}
COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    length = struct.unpack_from("<I", data, 12)[0]
    doc = json.loads(data[20:20 + length])
    binary = data[20 + length + 8:]
    return doc, binary


def accessor(doc, binary, index):
    a = doc["accessors"][index]
    view = doc["bufferViews"][a["bufferView"]]
    code, size = SIZES[a["componentType"]]
    n = COMPONENTS[a["type"]]
    start = view.get("byteOffset", 0) + a.get("byteOffset", 0)
    stride = view.get("byteStride", size * n)
    return [struct.unpack_from("<%d%s" % (n, code), binary, start + i * stride) for i in range(a["count"])]


def close(a, b):
    return all(abs(x - y) <= TOLERANCE for x, y in zip(a, b)) and len(a) == len(b)


def primitive_diff(doc_a, bin_a, doc_b, bin_b, prim):
    def canonical(doc, binary):
        attrs = {k: accessor(doc, binary, v) for k, v in sorted(prim["attributes"].items())}
        keys = [tuple(attrs[k][i] for k in attrs if k != "NORMAL") for i in range(len(attrs["POSITION"]))]
        normals = {}
        for i, key in enumerate(keys):
            normals.setdefault(key, attrs["NORMAL"][i] if "NORMAL" in attrs else ())
        idx = [i[0] for i in accessor(doc, binary, prim["indices"])]
        tris = []
        for t in range(0, len(idx), 3):
            tri = [keys[i] for i in idx[t:t + 3]]
            r = tri.index(min(tri))
            tris.append(tuple(tri[r:] + tri[:r]))
        return sorted(tris), normals
    tris_a, n_a = canonical(doc_a, bin_a)
    tris_b, n_b = canonical(doc_b, bin_b)
    if tris_a != tris_b:
        return "triangles differ"
    bad = [k for k in n_a if not close(n_a[k], n_b.get(k, ()))]
    return "%d normals differ" % len(bad) if bad else None


def compare(path_a, path_b):
    doc_a, bin_a = read(path_a)
    doc_b, bin_b = read(path_b)
    if doc_a != doc_b:
        return "the JSON differs"
    in_primitives = set()
    for mesh in doc_a.get("meshes", []):
        for prim in mesh["primitives"]:
            in_primitives.update(prim["attributes"].values())
            in_primitives.add(prim["indices"])
            diff = primitive_diff(doc_a, bin_a, doc_b, bin_b, prim)
            if diff:
                return "mesh %s: %s" % (mesh.get("name"), diff)
    for i in range(len(doc_a.get("accessors", []))):
        if i in in_primitives:
            continue
        for x, y in zip(accessor(doc_a, bin_a, i), accessor(doc_b, bin_b, i)):
            if not close(x, y):
                return "accessor %d differs" % i
    return None


def main():
    expected, actual = sys.argv[1], sys.argv[2]
    names = sorted(n for n in set(os.listdir(expected)) | set(os.listdir(actual)) if n.endswith(".glb"))
    failed = 0
    for name in names:
        a, b = os.path.join(expected, name), os.path.join(actual, name)
        if not os.path.exists(a) or not os.path.exists(b):
            print("%s: only in %s" % (name, expected if os.path.exists(a) else actual))
            failed += 1
            continue
        diff = compare(a, b)
        print("%s: %s" % (name, diff or "same"))
        failed += bool(diff)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
