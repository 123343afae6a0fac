#!/usr/bin/env python3
"""Draws the showcase's pictures as PNG files: python3 make_pictures.py OUTDIR.

Flat shapes only, made with the standard library so the build needs nothing more.
"""
import math
import os
import struct
import sys
import zlib


def png(width, height, pixel):
    """PNG bytes of an RGBA picture; pixel(x, y) gives (r, g, b, a), y from the top."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def rounded_box(width, height, radius, fill, border, border_width):
    def inside(x, y, inset):
        r = max(radius - inset, 0)
        cx = min(max(x + 0.5, inset + r), width - inset - r)
        cy = min(max(y + 0.5, inset + r), height - inset - r)
        return math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= r and inset <= x + 0.5 <= width - inset \
            and inset <= y + 0.5 <= height - inset

    def pixel(x, y):
        if not inside(x, y, 0):
            return (0, 0, 0, 0)
        return fill if inside(x, y, border_width) else border
    return png(width, height, pixel)


def disc(size, colour, ring):
    c = size / 2

    def pixel(x, y):
        d = math.hypot(x + 0.5 - c, y + 0.5 - c)
        if d > c:
            return (0, 0, 0, 0)
        return ring if d > c * 0.8 else colour
    return png(size, size, pixel)


def arrow(size, colour):
    def pixel(x, y):
        # A triangle pointing up, so a rotation is easy to see.
        half = (size - y) / 2
        return colour if abs(x + 0.5 - size / 2) <= half * 0.9 and y > size * 0.1 else (0, 0, 0, 0)
    return png(size, size, pixel)


PICTURES = {
    "button.png": lambda: rounded_box(180, 64, 16, (52, 120, 246, 255), (30, 80, 200, 255), 3),
    "button_pressed.png": lambda: rounded_box(180, 64, 16, (30, 80, 200, 255), (20, 50, 150, 255), 3),
    "panel.png": lambda: rounded_box(48, 48, 14, (255, 255, 255, 255), (120, 130, 150, 255), 4),
    "input.png": lambda: rounded_box(30, 30, 6, (255, 255, 255, 255), (90, 90, 90, 255), 2),
    "avatar.png": lambda: disc(96, (250, 190, 60, 255), (200, 120, 20, 255)),
    "arrow.png": lambda: arrow(80, (40, 160, 90, 255)),
    "warning.png": lambda: disc(64, (230, 50, 40, 255), (255, 255, 255, 255)),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, draw in PICTURES.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(draw())


if __name__ == "__main__":
    main()
