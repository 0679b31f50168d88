#!/usr/bin/env python3
"""Writes the icons of the four programs and the two record types into
hicolor/ beside this script: a scalable SVG each, and PNGs at 16, 24, 32,
48, 64, 128 and 256 pixels rendered from the SVG drawn for that size with
rsvg-convert (Debian package librsvg2-bin).

One family: a rounded tile in the program's colour with a white glyph; the
record types are a sheet of paper carrying their program's tile. Shapes are
laid out on a 16-unit grid. At 16 and 24 pixels every coordinate is rounded
to a whole pixel, so edges stay sharp where blur would make them unreadable;
at 32 pixels and up the half-unit grid already lands on whole pixels.

Run it after changing a shape: python3 resources/icons/make_icons.py
"""

import math
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "hicolor")
SIZES = [16, 24, 32, 48, 64, 128, 256]
SCALABLE = 256

# Program colours: tile top, tile bottom, frame and dark details.
COLOURS = {
    "orrindel": ("#4a86ec", "#1f56c6", "#163f94"),
    "corvane": ("#27b3a5", "#0f7d72", "#0a5a52"),
    "fennick": ("#f7a440", "#da7312", "#a4560b"),
    "sapphel": ("#a76ce0", "#7443b6", "#532f88"),
}
RED = "#e8332e"
WHITE = "#ffffff"
PAPER_EDGE = "#6f6f6f"
PAPER_FOLD = "#d9d9d9"


class Canvas:
    """SVG elements for one output size; coordinates given in grid units."""

    def __init__(self, size, name):
        self.size = size
        self.scale = size / 16.0
        self.snap = size <= 24
        self.name = name
        self.defs = []
        self.body = []

    def v(self, units):
        px = units * self.scale
        return math.floor(px + 0.5) if self.snap else round(px, 3)

    def pts(self, points):
        return " ".join("%s,%s" % (self.v(x), self.v(y)) for x, y in points)

    def rect(self, x, y, w, h, r, fill, clip=None):
        x0, y0, x1, y1 = self.v(x), self.v(y), self.v(x + w), self.v(y + h)
        rr = max(self.v(r), 1) if r else 0
        extra = ' clip-path="url(#%s)"' % clip if clip else ""
        self.body.append('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"%s/>'
                         % (x0, y0, x1 - x0, y1 - y0, rr, fill, extra))

    def polygon(self, points, fill):
        self.body.append('<polygon points="%s" fill="%s"/>' % (self.pts(points), fill))

    def line(self, points, width, colour):
        # Snapped lines are whole pixels wide, and at least two: centred on a
        # pixel edge they stay sharp, and thinner ones fade at 16 pixels.
        w = max(round(width * self.scale), 2) if self.snap else width * self.scale
        self.body.append('<polyline points="%s" fill="none" stroke="%s" stroke-width="%s" '
                         'stroke-linecap="round" stroke-linejoin="round"/>'
                         % (self.pts(points), colour, round(w, 3)))

    def circle(self, cx, cy, r, fill):
        self.body.append('<circle cx="%s" cy="%s" r="%s" fill="%s"/>'
                         % (round(cx * self.scale, 3), round(cy * self.scale, 3),
                            round(r * self.scale, 3), fill))

    def gradient(self, gid, top, bottom):
        self.defs.append('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">'
                         '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/>'
                         '</linearGradient>' % (gid, top, bottom))
        return "url(#%s)" % gid

    def clip_rect(self, cid, x, y, w, h, r):
        x0, y0, x1, y1 = self.v(x), self.v(y), self.v(x + w), self.v(y + h)
        self.defs.append('<clipPath id="%s"><rect x="%s" y="%s" width="%s" height="%s" rx="%s"/>'
                         '</clipPath>' % (cid, x0, y0, x1 - x0, y1 - y0, max(self.v(r), 1)))

    def svg(self):
        s = self.size
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
                'viewBox="0 0 %d %d">\n<title>%s</title>\n<defs>%s</defs>\n%s\n</svg>\n'
                % (s, s, s, s, self.name, "".join(self.defs), "\n".join(self.body)))


# Glyphs, drawn inside a tile at (ox, oy) of side 14 units, scaled by k
# (1 for a program icon, smaller for the tile on a record's sheet).

def tile(c, program, ox, oy, side, gid):
    top, bottom, frame = COLOURS[program]
    c.rect(ox, oy, side, side, side * 3 / 14, frame)
    edge = max(1 / c.scale, 0.5) if side >= 14 else 1 / c.scale
    # The inner radius is the outer one less the frame, so the corners keep
    # the frame's colour all round.
    c.rect(ox + edge, oy + edge, side - 2 * edge, side - 2 * edge, side * 3 / 14 - edge,
           c.gradient(gid, top, bottom))


def mouse(c, x, y, w, h, frame, cid):
    """A mouse seen from above, its left button red: the recorders' mark."""
    c.clip_rect(cid, x, y, w, h, w / 2)
    c.rect(x, y, w, h, w / 2, WHITE)
    c.rect(x, y, w / 2, h * 0.42, 0, RED, clip=cid)
    c.rect(x, y + h * 0.42, w, max(h * 0.08, 1 / c.scale), 0, frame, clip=cid)


def key(c, x, y, w, h, frame):
    """A key cap: white, framed, with a shaded lower edge."""
    one = 1 / c.scale if c.snap else 0.5
    c.rect(x, y, w, h, 1, frame)
    c.rect(x + one, y + one, w - 2 * one, h - 2 * one, 0.8, "#dfe6f0")
    c.rect(x + one, y + one, w - 2 * one, h - 2 * one - max(h * 0.18, 1 / c.scale), 0.8, WHITE)


def glyph(c, program, ox, oy, k, simple=False):
    """simple: one mark only, for a tile too small to carry two."""
    frame = COLOURS[program][2]

    def X(u):
        return ox + u * k

    def Y(u):
        return oy + u * k

    if program == "orrindel" and simple:
        key(c, X(2.5), Y(3.5), 9 * k, 8 * k, frame)
    elif program == "orrindel":
        mouse(c, X(1.5), Y(1.2), 6 * k, 9 * k, frame, "m-" + c.name)
        key(c, X(6), Y(6), 7 * k, 7 * k, frame)
    elif program == "corvane" and simple:
        # Kept clear of the frame, which a full-size mouse would break.
        mouse(c, X(3.5), Y(2.5), 7 * k, 9.5 * k, frame, "m-" + c.name)
    elif program == "corvane":
        mouse(c, X(3), Y(1), 8 * k, 12 * k, frame, "m-" + c.name)
    elif program == "fennick":
        arrow = [(6.5, 5), (6.5, 12.4), (8.3, 10.8), (9.5, 13), (10.9, 12.3), (9.8, 10.1),
                 (12.3, 10.1)]
        c.polygon([(X(a), Y(b)) for a, b in arrow], WHITE)
        for ray in ([(4.8, 3.3), (3.4, 1.9)], [(6.5, 2.9), (6.5, 1.3)], [(4.3, 5), (2.7, 5)]):
            c.line([(X(a), Y(b)) for a, b in ray], 1.3 * k, WHITE)
    elif program == "sapphel":
        c.line([(X(3.5), Y(2)), (X(7), Y(5)), (X(10.5), Y(2))], 1.6 * k, WHITE)
        key(c, X(1.5), Y(6.5), 11 * k, 6.5 * k, frame)


def program_icon(program, size):
    c = Canvas(size, program)
    tile(c, program, 1, 1, 14, "t-" + program)
    glyph(c, program, 1, 1, 1)
    return c.svg()


def record_icon(program, size):
    c = Canvas(size, "application-x-%s-record" % program)
    sheet = [(2.5, 0.5), (10, 0.5), (13.5, 4), (13.5, 15.5), (2.5, 15.5)]
    c.polygon(sheet, PAPER_EDGE)
    one = 1 / c.scale if c.snap else 0.5
    c.polygon([(2.5 + one, 0.5 + one), (10 - one * 0.4, 0.5 + one), (13.5 - one, 4 + one * 0.4),
               (13.5 - one, 15.5 - one), (2.5 + one, 15.5 - one)], WHITE)
    c.polygon([(10, 0.5), (10, 4), (13.5, 4)], PAPER_FOLD)
    side = 9
    tile(c, program, 3.5, 5.5, side, "t-" + program)
    glyph(c, program, 3.5, 5.5, side / 14, simple=size <= 24)
    return c.svg()


def main():
    rsvg = shutil.which("rsvg-convert")
    if not rsvg:
        sys.exit("rsvg-convert is missing: apt-get install librsvg2-bin")
    icons = [("apps", p, program_icon) for p in COLOURS]
    icons += [("mimetypes", p, record_icon) for p in ("orrindel", "corvane")]
    for context, program, draw in icons:
        name = program if context == "apps" else "application-x-%s-record" % program
        folder = os.path.join(OUT, "scalable", context)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".svg"), "w") as f:
            f.write(draw(program, SCALABLE))
        for size in SIZES:
            folder = os.path.join(OUT, "%dx%d" % (size, size), context)
            os.makedirs(folder, exist_ok=True)
            png = os.path.join(folder, name + ".png")
            subprocess.run([rsvg, "-w", str(size), "-h", str(size), "-o", png],
                           input=draw(program, size).encode(), check=True)
    print("icons written to", OUT)


if __name__ == "__main__":
    main()
