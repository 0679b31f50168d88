#!/usr/bin/env python3
"""Writes the view-position button's images of Fennick (images/view_pos.png
and images/view_pos_dis.png, 16 x 16), 8-bit RGBA PNG with an alpha channel.
Its program icon is drawn with the others by icons/make_icons.py.
"""
import math
import os
import struct
import zlib


def write_png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def coverage(d, r):
    """How much of a pixel at distance d lies inside radius r (soft edge)."""
    return max(0.0, min(1.0, r - d + 0.5))


def view_pos(colour):
    # A cross-hair: a ring with four ticks and a centre dot.
    def pixel(x, y):
        cx = cy = 7.5
        d = math.hypot(x - cx, y - cy)
        a = max(coverage(d, 6.0) - coverage(d, 4.6), 0.0)
        if (abs(x - cx) < 1 and (y < 4 or y > 11)) or (abs(y - cy) < 1 and (x < 4 or x > 11)):
            a = 1.0
        a = max(a, coverage(d, 1.6))
        return (*colour, int(round(a * 255)))
    return pixel


here = os.path.dirname(os.path.abspath(__file__))
os.makedirs(os.path.join(here, "images"), exist_ok=True)
write_png(os.path.join(here, "images", "view_pos.png"), 16, 16, view_pos((32, 128, 48)))
write_png(os.path.join(here, "images", "view_pos_dis.png"), 16, 16, view_pos((150, 150, 150)))
