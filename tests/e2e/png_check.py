#!/usr/bin/env python3
"""Checks a run's screenshots: each scene's picture is not blank, and the scenes differ.

Usage: png_check.py [--pictures DIR] FILE... ; FILE names carry "-scene<N>-". Exit 0 when every
scene 0, 1 and 2 has a picture with many colours and no two scenes' first pictures are alike. With
--pictures, each scene's richest picture (the most colours on the grid: the table in mid-play
rather than under its results) is also written there a quarter of its size, as scene<N>.png (the
README's pictures)."""
import re
import struct
import sys
import zlib


def pixels(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, width, height, channels = 8, b"", 0, 0, 4
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[colour]
            if depth != 8:
                raise ValueError(f"{path}: bit depth {depth}")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 255
            elif kind == 2:
                row[x] = (row[x] + up) & 255
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                row[x] = (row[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(row))
        previous = row
    return width, height, channels, rows


def signature(path):
    """Distinct colours on a coarse grid, and the grid itself for comparing pictures."""
    width, height, channels, rows = pixels(path)
    grid = []
    for gy in range(24):
        row = rows[gy * height // 24]
        for gx in range(32):
            x = (gx * width // 32) * channels
            grid.append(tuple(row[x:x + 3]))
    return len(set(grid)), grid


def write_small(source, target, factor=4):
    """Averages factor x factor blocks and writes an RGB PNG."""
    width, height, channels, rows = pixels(source)
    w, h = width // factor, height // factor
    out = bytearray()
    for y in range(h):
        out.append(0)
        block = rows[y * factor:(y + 1) * factor]
        for x in range(w):
            for c in range(3):
                total = sum(row[(x * factor + dx) * channels + c] for row in block for dx in range(factor))
                out.append(total // (factor * factor))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(out), 9)) + chunk(b"IEND", b"")
    with open(target, "wb") as f:
        f.write(png)


def main(args):
    pictures = None
    if len(args) >= 2 and args[0] == "--pictures":
        pictures, args = args[1], args[2:]
    paths = args
    if pictures:
        richest = {}
        for path in sorted(paths):
            match = re.search(r"-scene(\d+)-", path)
            if match:
                colours = signature(path)[0]
                if colours > richest.get(match.group(1), (-1, ""))[0]:
                    richest[match.group(1)] = (colours, path)
        for scene, (_, path) in sorted(richest.items()):
            write_small(path, f"{pictures}/scene{scene}.png")
    firsts = {}
    for path in sorted(paths):
        match = re.search(r"-scene(\d+)-", path)
        if match and match.group(1) not in firsts:
            firsts[match.group(1)] = path
    ok = True
    for scene in ("0", "1", "2"):
        if scene not in firsts:
            print(f"no picture of scene {scene}")
            ok = False
    grids = {}
    for scene, path in firsts.items():
        colours, grid = signature(path)
        print(f"scene {scene}: {path}: {colours} colours on the grid")
        if colours < 8:
            print(f"scene {scene} looks blank")
            ok = False
        grids[scene] = grid
    scenes = sorted(grids)
    for i, a in enumerate(scenes):
        for b in scenes[i + 1:]:
            same = sum(1 for p, q in zip(grids[a], grids[b]) if max(abs(u - v) for u, v in zip(p, q)) < 12)
            if same > 0.9 * len(grids[a]):
                print(f"scenes {a} and {b} look alike ({same} of {len(grids[a])} grid points)")
                ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
