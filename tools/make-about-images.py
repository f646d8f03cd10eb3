#!/usr/bin/env python3
"""Draws the About box's two pictures as 256-colour (8-bit palette) PNGs.

    python3 tools/make-about-images.py        # writes ui/images/logo.png, banner.png

Uses only the standard library. The output is deterministic, so running it
again gives byte-identical files unless the drawing below changes.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "ui", "images")

SUPER = 4  # subsamples per pixel along each axis, for smooth edges

# A 5 x 7 block font, just the letters the pictures need.
GLYPHS = {
    "V": ["X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."],
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "N": ["X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"],
    "H": ["X...X", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "O": [".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "T": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."],
    "a": [".....", ".....", ".XXX.", "....X", ".XXXX", "X...X", ".XXXX"],
    "r": [".....", ".....", "X.XX.", "XX..X", "X....", "X....", "X...."],
    "n": [".....", ".....", "X.XX.", "XX..X", "X...X", "X...X", "X...X"],
    "h": ["X....", "X....", "X.XX.", "XX..X", "X...X", "X...X", "X...X"],
    "o": [".....", ".....", ".XXX.", "X...X", "X...X", "X...X", ".XXX."],
    "l": [".XX..", "..X..", "..X..", "..X..", "..X..", "..X..", ".XXX."],
    "t": [".X...", ".X...", "XXXX.", ".X...", ".X...", ".X..X", "..XX."],
}


class Text:
    """A line of block letters at (x, y), each font cell scale pixels wide."""

    def __init__(self, text, x, y, scale, gap):
        self.cells = set()
        for i, ch in enumerate(text):
            for row, line in enumerate(GLYPHS[ch]):
                for col, bit in enumerate(line):
                    if bit == "X":
                        self.cells.add((i * (5 + gap) + col, row))
        self.x, self.y, self.scale = x, y, scale
        self.width = (len(text) * (5 + gap) - gap) * scale

    def covers(self, px, py):
        cx = math.floor((px - self.x) / self.scale)
        cy = math.floor((py - self.y) / self.scale)
        return (cx, cy) in self.cells


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def render(width, height, shade):
    """Averages shade(x, y) over SUPER x SUPER points inside every pixel."""
    pixels = []
    n = SUPER * SUPER
    for y in range(height):
        row = []
        for x in range(width):
            acc = [0.0, 0.0, 0.0]
            for sy in range(SUPER):
                for sx in range(SUPER):
                    c = shade(x + (sx + 0.5) / SUPER, y + (sy + 0.5) / SUPER)
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
            row.append((acc[0] / n, acc[1] / n, acc[2] / n))
        pixels.append(row)
    return pixels


# The palette: a 6 x 7 x 6 colour cube (252 entries) and four greys.
R_LEVELS, G_LEVELS, B_LEVELS = 6, 7, 6
PALETTE = []
for ri in range(R_LEVELS):
    for gi in range(G_LEVELS):
        for bi in range(B_LEVELS):
            PALETTE.append(
                (
                    round(ri * 255 / (R_LEVELS - 1)),
                    round(gi * 255 / (G_LEVELS - 1)),
                    round(bi * 255 / (B_LEVELS - 1)),
                )
            )
PALETTE += [(64, 64, 64), (128, 128, 128), (192, 192, 192), (224, 224, 224)]
assert len(PALETTE) == 256

BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def quantize(pixels):
    """Ordered dithering onto the colour cube: gradients keep their look."""
    indices = []
    for y, row in enumerate(pixels):
        out = []
        for x, (r, g, b) in enumerate(row):
            d = (BAYER[y % 4][x % 4] + 0.5) / 16
            idx = []
            for value, levels in ((r, R_LEVELS), (g, G_LEVELS), (b, B_LEVELS)):
                v = max(0.0, min(255.0, value)) / 255 * (levels - 1)
                idx.append(min(levels - 1, int(math.floor(v + d))))
            out.append((idx[0] * G_LEVELS + idx[1]) * B_LEVELS + idx[2])
        indices.append(out)
    return indices


def write_png(path, indices):
    height, width = len(indices), len(indices[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(row) for row in indices)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(c) for c in PALETTE))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


GOLD_LIGHT = (255, 230, 140)
GOLD_DARK = (190, 130, 30)
NAVY = (10, 20, 70)
SKY = (40, 110, 190)


def gold(y, top, bottom):
    return mix(GOLD_LIGHT, GOLD_DARK, (y - top) / max(1, bottom - top))


def logo_shade():
    cx, cy = 48.0, 50.0
    name = Text("VARNHOLT", 98, 35, 2, 1)

    def shade(x, y):
        colour = mix(NAVY, SKY, y / 100)
        d = math.hypot(x - cx, y - cy)
        if d < 30:
            # The disc inside the ring, lit from the top left.
            colour = mix((70, 150, 220), NAVY, math.hypot(x - cx + 10, y - cy + 10) / 45)
            hole = math.hypot(x - cx, y - (cy - 6)) < 8
            half = 3 + (y - (cy - 2)) * 0.25
            slot = cy - 2 <= y <= cy + 18 and abs(x - cx) < half
            if hole or slot:
                colour = (8, 10, 30)
        elif d < 36:
            colour = gold(y, cy - 36, cy + 36)
        elif name.covers(x - 1, y - 1) and not name.covers(x, y):
            colour = (0, 0, 20)  # drop shadow
        if name.covers(x, y):
            colour = gold(y, 35, 49)
        if 98 <= x < 98 + name.width and 55 <= y < 57:
            colour = GOLD_DARK
        return colour

    return shade


def banner_shade():
    name = Text("Varnholt", 52, 8, 3, 1)

    def key(x, y):
        bow = 5 <= math.hypot(x - 13, y - 18.5) <= 10
        shaft = 22 <= x <= 46 and 16.5 <= y <= 20.5
        teeth = (35 <= x <= 39 or 42 <= x <= 46) and 20 <= y <= 26
        return bow or shaft or teeth

    def shade(x, y):
        colour = mix((60, 20, 90), NAVY, x / 200)
        colour = mix(colour, (0, 0, 0), abs(y - 18.5) / 60)
        if key(x - 1.5, y - 1.5) or name.covers(x - 1.5, y - 1.5):
            colour = mix(colour, (0, 0, 0), 0.7)  # drop shadow
        if key(x, y):
            colour = gold(y, 6, 30)
        if name.covers(x, y):
            colour = mix((255, 255, 255), GOLD_LIGHT, (y - 8) / 21)
        return colour

    return shade


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "logo.png"), quantize(render(200, 100, logo_shade())))
    write_png(os.path.join(OUT, "banner.png"), quantize(render(200, 37, banner_shade())))


if __name__ == "__main__":
    main()
