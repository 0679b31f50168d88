#!/usr/bin/env python3
"""Writes the three list-header skin bitmaps into Skin/ (24-bit BMP, 4 x 24).

Only the first pixel column of each is drawn, repeated sideways; all columns
are the same so the files look like what they draw.
"""
import os
import struct

HEIGHT = 24
WIDTH = 4


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def middle_column():
    rows = [(255, 255, 255)]
    for i in range(16):
        rows.append(lerp((252, 252, 254), (228, 233, 241), i / 15))
    rows += [(214, 222, 233), (190, 203, 222), (140, 163, 199)]
    rows += [rows[-1]] * (HEIGHT - len(rows))
    return rows


def left_column():
    mid = middle_column()
    return [(255, 255, 255)] * 17 + mid[17:]


def right_column():
    mid = middle_column()
    return mid[:3] + [(176, 186, 201)] * 14 + mid[17:]


def write_bmp(path, column):
    row_bytes = (WIDTH * 3 + 3) // 4 * 4
    pixels = b""
    for r, g, b in reversed(column):  # bottom row first
        line = bytes([b, g, r]) * WIDTH
        pixels += line + b"\0" * (row_bytes - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


here = os.path.dirname(os.path.abspath(__file__))
os.makedirs(os.path.join(here, "Skin"), exist_ok=True)
write_bmp(os.path.join(here, "Skin", "list_header.bmp"), middle_column())
write_bmp(os.path.join(here, "Skin", "list_header_left.bmp"), left_column())
write_bmp(os.path.join(here, "Skin", "list_header_right.bmp"), right_column())
