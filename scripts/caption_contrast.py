#!/usr/bin/env python3
"""The contrast of a caption on a screenshot, measured rather than guessed.

Usage: scripts/caption_contrast.py SHOT.png X Y W H [X Y W H ...]
(boxes in pixels from the top left, each round one line of text). In each box
the text is the extreme tenth of the pixels furthest from the box's median
(light text on a dark backing or dark on light) and the background is the
median; prints their WCAG contrast ratio. Reads 8-bit RGB/RGBA PNGs with
nothing but the standard library."""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, w, h, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise SystemExit(f"{path}: only 8-bit RGB/RGBA, not interlaced")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride = zlib.decompress(idat), w * channels
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = prev[i], prev[i - channels] if i >= channels else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, channels, rows


def luminance(r, g, b):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)


def contrast(shot, x, y, w, h):
    W, H, ch, rows = shot
    lums = sorted(luminance(*rows[j][i * ch:i * ch + 3]) for j in range(max(0, y), min(H, y + h))
                  for i in range(max(0, x), min(W, x + w)))
    if not lums:
        raise SystemExit("the box is outside the picture")
    back = lums[len(lums) // 2]
    # The text is on whichever side of the median lies further out.
    light, dark = lums[-max(1, len(lums) // 10):], lums[:max(1, len(lums) // 10)]
    lo, hi = sum(dark) / len(dark), sum(light) / len(light)
    text = hi if hi - back > back - lo else lo
    a, b = max(text, back), min(text, back)
    return (a + 0.05) / (b + 0.05)


def main():
    if len(sys.argv) < 6 or (len(sys.argv) - 2) % 4:
        raise SystemExit(__doc__)
    shot = read_png(sys.argv[1])
    for k in range(2, len(sys.argv), 4):
        x, y, w, h = (int(v) for v in sys.argv[k:k + 4])
        print(f"{x},{y} {w}x{h}: {contrast(shot, x, y, w, h):.2f}:1")


if __name__ == "__main__":
    main()
