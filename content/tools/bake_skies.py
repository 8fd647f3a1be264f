#!/usr/bin/env python3
"""Builds the skies (content/skies/*.sky) from CC0 HDR images of npm's @pmndrs/assets.

Each .sky holds the sun found in the image (direction and colour), the rest of the
sky's light as 9 spherical-harmonic coefficients of diffuse light, and an
equirectangular half-float picture of the sky with a few blurrier levels for
rough reflections. The sun is cut out of the light the coefficients and the
blurry levels carry: the shaders light with it as a directional light.

  python3 content/tools/bake_skies.py [--assets DIR] [--preview DIR]

(Not a make_*.py: the content check runs those on every build, and this one
needs npm and OpenEXR.)

DIR is an unpacked @pmndrs/assets package (else `npm pack` fetches it). Needs
numpy and OpenEXR's exrenvmap (Debian: python3-numpy, openexr) to undo the
images' lossy compression.
"""
import argparse
import base64
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np

VERSION = "1.7.0"
# Scene look -> image and a scale of its light.
SKIES = {
    "dusk": {"image": "sunrise", "exposure": 1.0},
    "day": {"image": "sky", "exposure": 1.0},
}
WIDTH, HEIGHT, LEVELS = 256, 128, 5
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fetch_assets(tmp):
    subprocess.run(["npm", "pack", f"@pmndrs/assets@{VERSION}"], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
    tgz = [f for f in os.listdir(tmp) if f.endswith(".tgz")][0]
    shutil.unpack_archive(os.path.join(tmp, tgz), tmp)
    return os.path.join(tmp, "package")


def read_exr(assets, name, tmp):
    """The image as float32 rows top first (H x W x 3, linear RGB)."""
    text = open(os.path.join(assets, "hdri", name + ".exr.js")).read()
    data = base64.b64decode(re.search(r"base64,([A-Za-z0-9+/=]+)", text).group(1))
    src, raw = os.path.join(tmp, name + ".exr"), os.path.join(tmp, name + ".raw.exr")
    open(src, "wb").write(data)
    w, h = 512, 256
    # Rewritten uncompressed as one tile, which a few lines can read.
    subprocess.run(["exrenvmap", "-li", "-l", "-o", "-w", str(w), "-t", str(w), str(h), "-z", "none", "-f", "0.5", "1",
                    src, raw], check=True)
    b = open(raw, "rb").read()
    pos = 8  # magic and version, then attributes (name, type, size, value) up to an empty name
    while b[pos] != 0:
        pos = b.index(b"\0", b.index(b"\0", pos) + 1) + 1
        (size,) = struct.unpack_from("<i", b, pos)
        pos += 4 + size
    (offset,) = struct.unpack_from("<Q", b, pos + 1)
    tx, ty, lx, ly, size = struct.unpack_from("<5i", b, offset)
    assert (tx, ty, size) == (0, 0, w * h * 3 * 2), (tx, ty, size)
    px = np.frombuffer(b, dtype="<f2", count=w * h * 3, offset=offset + 20).reshape(h, 3, w)
    bgr = px.astype(np.float32).transpose(0, 2, 1)
    # Its lossy compression rings below zero in places: light is never negative.
    rgb = np.ascontiguousarray(np.maximum(bgr[:, :, ::-1], 0))
    # The lossy compression leaves a few over-bright texels of one channel in the
    # sun: no channel of a hot texel is let past twice its middle channel.
    hot = rgb.max(axis=-1) > 50
    cap = np.median(rgb, axis=-1, keepdims=True) * 2
    rgb[hot] = np.minimum(rgb[hot], cap[hot])
    return rgb


def directions(w, h):
    """Unit directions of texel centres (y up; u = 0.5 looks along -z)."""
    u = (np.arange(w) + 0.5) / w
    v = (np.arange(h) + 0.5) / h
    phi = (u - 0.5) * 2 * np.pi
    theta = v * np.pi
    st = np.sin(theta)[:, None]
    d = np.stack([st * np.sin(phi)[None, :], np.cos(theta)[:, None] * np.ones((1, w)), -st * np.cos(phi)[None, :]], -1)
    area = (2 * np.pi / w) * (np.pi / h) * st * np.ones((1, w))
    return d, area


def downsample(img, f):
    h, w, c = img.shape
    return img.reshape(h // f, f, w // f, f, c).mean(axis=(1, 3))


def find_sun(img):
    d, area = directions(img.shape[1], img.shape[0])
    lum = img @ np.array([0.2126, 0.7152, 0.0722], dtype=np.float32)
    peak = np.unravel_index(np.argmax(lum), lum.shape)
    # Its disc and glow: the bright texels within ~12 degrees of the peak.
    near = (d @ d[peak]) > np.cos(np.radians(12))
    floor = max(np.percentile(lum[near], 50), np.percentile(lum, 99) * 0.5)
    hot = near & (lum > floor)
    excess = np.where(hot[..., None], img - img * (floor / np.maximum(lum, 1e-6))[..., None], 0)
    colour = (excess * area[..., None]).sum(axis=(0, 1))  # irradiance facing the sun
    w = (lum * hot * area)[..., None]
    direction = (d * w).sum(axis=(0, 1))
    direction /= np.linalg.norm(direction)
    return direction, colour, img - excess


def sh9(img):
    """Diffuse light as 9 coefficients, ready to sum: L(n) = c0 + c1 y + c2 z + c3 x + c4 xy + c5 yz
    + c6 (3z^2 - 1) + c7 xz + c8 (x^2 - y^2), the light a white surface of normal n reflects (irradiance / pi)."""
    d, area = directions(img.shape[1], img.shape[0])
    x, y, z = d[..., 0], d[..., 1], d[..., 2]
    basis = [np.full_like(x, 0.282095), 0.488603 * y, 0.488603 * z, 0.488603 * x, 1.092548 * x * y, 1.092548 * y * z,
             0.315392 * (3 * z * z - 1), 1.092548 * x * z, 0.546274 * (x * x - y * y)]
    band = [np.pi, 2 * np.pi / 3, 2 * np.pi / 3, 2 * np.pi / 3, np.pi / 4, np.pi / 4, np.pi / 4, np.pi / 4, np.pi / 4]
    scale = [0.282095, 0.488603, 0.488603, 0.488603, 1.092548, 1.092548, 0.315392, 1.092548, 0.546274]
    out = []
    for b, a, s in zip(basis, band, scale):
        coeff = (img * (b * area)[..., None]).sum(axis=(0, 1))
        out.append(coeff * a * s / np.pi)
    return np.array(out, dtype=np.float32)


def prefilter(img, roughness, w, h):
    """Reflections off a surface of this roughness: the sky under a lobe of Phong power 2/r^4 - 2."""
    power = 2.0 / roughness ** 4 - 2.0
    src = downsample(img, max(1, img.shape[1] // max(64, w)))
    ds, area = directions(src.shape[1], src.shape[0])
    ds = ds.reshape(-1, 3)
    weight_src = (src.reshape(-1, 3), area.reshape(-1))
    do, _ = directions(w, h)
    do = do.reshape(-1, 3)
    out = np.empty((do.shape[0], 3), dtype=np.float32)
    for i in range(0, do.shape[0], 1024):
        c = np.clip(do[i:i + 1024] @ ds.T, 0, 1)
        k = np.power(c, power) * weight_src[1][None, :]
        out[i:i + 1024] = (k @ weight_src[0]) / np.maximum(k.sum(axis=1, keepdims=True), 1e-12)
    return out.reshape(h, w, 3)


def write_sky(path, sun_dir, sun_colour, sh, levels):
    with open(path, "wb") as f:
        f.write(b"DWSKY1\0\0")
        f.write(struct.pack("<3I", WIDTH, HEIGHT, len(levels)))
        f.write(struct.pack("<6f", *sun_dir, *sun_colour))
        f.write(sh.astype("<f4").tobytes())
        for lv in levels:
            f.write(np.clip(lv, 0, 60000).astype("<f2").tobytes())


def preview(path, img):
    """A tone-mapped PNG to look at."""
    x = img * 0.8
    x = np.clip((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0, 1) ** (1 / 2.2)
    rgb = (x * 255 + 0.5).astype(np.uint8)
    h, w, _ = rgb.shape
    raw = b"".join(b"\0" + rgb[y].tobytes() for y in range(h))
    chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">2I5B", w, h, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    open(path, "wb").write(png)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--assets")
    ap.add_argument("--preview")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        assets = args.assets or fetch_assets(tmp)
        for name, sky in SKIES.items():
            img = read_exr(assets, sky["image"], tmp) * sky["exposure"]
            base = downsample(img, 512 // WIDTH)
            sun_dir, sun_colour, rest = find_sun(img)
            rest = downsample(rest, 512 // WIDTH)
            levels = [base]
            for i in range(1, LEVELS):
                levels.append(prefilter(rest, i / (LEVELS - 1), WIDTH >> i, HEIGHT >> i))
            sh = sh9(rest)
            write_sky(os.path.join(ROOT, "skies", name + ".sky"), sun_dir, sun_colour, sh, levels)
            print(f"{name}: {sky['image']} sun {np.round(sun_dir, 3)} colour {np.round(sun_colour, 3)} "
                  f"ambient {np.round(sh[0], 3)}")
            if args.preview:
                os.makedirs(args.preview, exist_ok=True)
                for i, lv in enumerate(levels):
                    preview(os.path.join(args.preview, f"{name}{i}.png"), lv)


if __name__ == "__main__":
    sys.exit(main())
