#!/usr/bin/env python3
"""Draws the built-in texture height maps (res/textures/*.png): greyscale
PNGs, black low and white high, that tile without a seam. Run it again after
changing it; the images are committed."""

import math
import random
import struct
import sys
import zlib
from pathlib import Path


def write_png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    Path(path).write_bytes(png)


def fine(size=32, cell=4, seed=7):
    """Sandpaper: value noise on a coarse lattice, smoothly interpolated and
    wrapped so that the tile repeats."""
    rng = random.Random(seed)
    n = size // cell
    lattice = [[rng.random() for _ in range(n)] for _ in range(n)]

    def smooth(t):
        return t * t * (3 - 2 * t)

    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            gx, gy = x / cell, y / cell
            x0, y0 = int(gx) % n, int(gy) % n
            x1, y1 = (x0 + 1) % n, (y0 + 1) % n
            tx, ty = smooth(gx - int(gx)), smooth(gy - int(gy))
            top = lattice[y0][x0] * (1 - tx) + lattice[y0][x1] * tx
            bottom = lattice[y1][x0] * (1 - tx) + lattice[y1][x1] * tx
            row.append(round(255 * (top * (1 - ty) + bottom * ty)))
        rows.append(row)
    return size, size, rows


def coarse(size=32):
    """Cobbles: one round bump per tile, high in the middle, low at the seams."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            h = 0.25 * (1 - math.cos(2 * math.pi * x / size)) * (1 - math.cos(2 * math.pi * y / size))
            row.append(round(255 * h))
        rows.append(row)
    return size, size, rows


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "res" / "textures")
    out.mkdir(parents=True, exist_ok=True)
    for name, make in (("fine.png", fine), ("coarse.png", coarse)):
        w, h, rows = make()
        write_png(out / name, w, h, rows)
        print(out / name)


if __name__ == "__main__":
    main()
