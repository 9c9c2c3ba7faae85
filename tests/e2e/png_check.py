#!/usr/bin/env python3
"""Checks a run's screenshots: each scene's picture is not blank, and the scenes differ.

Usage: png_check.py [--pictures DIR] FILE... ; FILE names carry "-scene<N>-", and a picture taken
for something in particular ends in "-<what>.png". Exit 0 when every scene 0, 1 and 2 has a picture
with many colours and no two scenes' first pictures are alike. With --pictures, each scene's
richest plain picture (the most colours on the grid: the table in mid-play rather than under its
results) is also written there at full size as scene<N>.png, and the first of each "<what>" as
scene<N>-<what>.png (the README's pictures)."""
import re
import struct
import sys
import zlib


def paeth(left, up, corner):
    p = left + up - corner
    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
    return left if pa <= pb and pa <= pc else up if pb <= pc else corner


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
                row[x] = (row[x] + paeth(left, up, corner)) & 255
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


def write_picture(source, target):
    """Writes the picture again as an RGB PNG, each row with whichever of PNG's filters leaves the
    smallest differences, so that a full-size picture of the window stays small on disk."""
    width, height, channels, rows = pixels(source)
    stride = width * 3
    out = bytearray()
    previous = bytes(stride)
    for row in rows:
        rgb = bytearray(stride)
        for c in range(3):
            rgb[c::3] = row[c::channels]
        rgb = bytes(rgb)
        left = bytes(3) + rgb[:-3]
        corner = bytes(3) + previous[:-3]
        candidates = [
            (0, rgb),
            (1, bytes((x - a) & 255 for x, a in zip(rgb, left))),
            (2, bytes((x - b) & 255 for x, b in zip(rgb, previous))),
            (4, bytes((x - paeth(a, b, c)) & 255 for x, a, b, c in zip(rgb, left, previous, corner))),
        ]
        kind, body = min(candidates, key=lambda c: sum(v if v < 128 else 256 - v for v in c[1]))
        out.append(kind)
        out += body
        previous = rgb

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(out), 9)) + chunk(b"IEND", b"")
    with open(target, "wb") as f:
        f.write(png)


def main(args):
    pictures = None
    if len(args) >= 2 and args[0] == "--pictures":
        pictures, args = args[1], args[2:]
    paths = args
    if pictures:
        richest, moments = {}, {}
        for path in sorted(paths):
            match = re.search(r"-scene(\d+)-\d+(?:-(\w+))?\.png$", path)
            if not match:
                continue
            scene, what = match.groups()
            if what:
                moments.setdefault(f"scene{scene}-{what}", path)
                continue
            colours = signature(path)[0]
            if colours > richest.get(scene, (-1, ""))[0]:
                richest[scene] = (colours, path)
        for scene, (_, path) in sorted(richest.items()):
            write_picture(path, f"{pictures}/scene{scene}.png")
        for name, path in sorted(moments.items()):
            write_picture(path, f"{pictures}/{name}.png")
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
