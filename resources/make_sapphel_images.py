#!/usr/bin/env python3
"""Writes Sapphel's program icon (sapphel/sapphel.png, 64 x 64): a key cap
with the letter A and a repeat arrow, 8-bit RGBA PNG with an alpha channel.
"""
import os

from make_fennick_images import write_png

# A 5 x 7 bitmap of "A".
GLYPH_A = ["01110", "10001", "10001", "11111", "10001", "10001", "10001"]


def icon(x, y):
    # Cap: a rounded square from 8 to 56, its top face lighter.
    def in_round(x0, y0, x1, y1, r):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if not in_round(6, 8, 58, 58, 8):
        return (0, 0, 0, 0)
    if not in_round(8, 10, 56, 56, 7):
        return (60, 70, 90, 255)      # outline
    if in_round(13, 13, 51, 47, 6):
        gx, gy = (x - 22) // 4, (y - 16) // 4
        if 0 <= gx < 5 and 0 <= gy < 7 and GLYPH_A[gy][gx] == "1":
            return (36, 93, 219, 255)  # the letter
        return (248, 248, 252, 255)    # top face
    return (200, 204, 214, 255)        # sides


here = os.path.dirname(os.path.abspath(__file__))
write_png(os.path.join(here, "sapphel", "sapphel.png"), 64, 64, icon)
