#!/usr/bin/env python3
"""Draws the program icon for the desktop, on a transparent background: zozevor.svg (the
scalable icon, written by hand from the shapes below) and zozevor-48.png, -64, -128 and -256
(the same shapes, rasterised here with 8x8 samples per pixel). The 16 and 32 pixel icons,
zozevor-16.png and zozevor-32.png, are the window's own pixel art of make_artwork.py with its
white made transparent, so the small icon looks as it always did.

Only the standard library is used (zlib and struct write the PNGs).
Run it again after a change: python3 resources/make_icons.py
"""

import os
import struct
import zlib

import make_artwork

# The picture of the program icon: a yellow folder with a blue globe in front of its lower
# right corner, as the 32 pixel art shows it. Coordinates are in a 256 by 256 square.
FOLDER_LINE = (138, 92, 10)
TAB = (214, 160, 34)
BACK = (228, 178, 46)
FRONT = (252, 212, 84)
FRONT_SHINE = (255, 230, 140)
GLOBE_LINE = (16, 56, 140)
SEA = (44, 118, 222)
LAND = (52, 168, 84)
GRID = (255, 255, 255)

GLOBE_CX, GLOBE_CY, GLOBE_R = 178.0, 174.0, 70.0
LINE = 6.0  # outline width

# The continents, around the globe's centre; cut to the globe's sea.
AMERICAS = [(-56, -30), (-36, -50), (-14, -46), (-6, -30), (-20, -16), (-14, 2), (-26, 18),
            (-22, 44), (-34, 54), (-44, 28), (-60, 8)]
EURAFRICA = [(8, -56), (32, -50), (50, -34), (44, -18), (28, -20), (22, -6), (38, 6), (44, 28),
             (28, 52), (14, 40), (8, 14), (0, -6), (2, -32)]


class RoundRect:
    def __init__(self, x0, y0, x1, y1, r):
        self.x0, self.y0, self.x1, self.y1, self.r = x0, y0, x1, y1, r

    def inset(self, d):
        return RoundRect(self.x0 + d, self.y0 + d, self.x1 - d, self.y1 - d, max(self.r - d, 0))

    def contains(self, x, y):
        if x < self.x0 or x > self.x1 or y < self.y0 or y > self.y1:
            return False
        cx = min(max(x, self.x0 + self.r), self.x1 - self.r)
        cy = min(max(y, self.y0 + self.r), self.y1 - self.r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= self.r ** 2

    def svg(self):
        return (f'<rect x="{self.x0:g}" y="{self.y0:g}" width="{self.x1 - self.x0:g}" '
                f'height="{self.y1 - self.y0:g}" rx="{self.r:g}"')


class Ellipse:
    def __init__(self, cx, cy, rx, ry):
        self.cx, self.cy, self.rx, self.ry = cx, cy, rx, ry

    def inset(self, d):
        return Ellipse(self.cx, self.cy, self.rx - d, self.ry - d)

    def contains(self, x, y):
        return ((x - self.cx) / self.rx) ** 2 + ((y - self.cy) / self.ry) ** 2 <= 1.0

    def svg(self):
        return (f'<ellipse cx="{self.cx:g}" cy="{self.cy:g}" rx="{self.rx:g}" '
                f'ry="{self.ry:g}"')


class Polygon:
    def __init__(self, points):
        self.points = points
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.box = (min(xs), min(ys), max(xs), max(ys))

    def contains(self, x, y):
        x0, y0, x1, y1 = self.box
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        inside = False
        n = len(self.points)
        for i in range(n):
            ax, ay = self.points[i]
            bx, by = self.points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return inside

    def svg(self):
        return '<polygon points="' + " ".join(f"{x:g},{y:g}" for x, y in self.points) + '"'


class Ring:
    """The band between an ellipse and the same ellipse made smaller by width."""

    def __init__(self, ellipse, width):
        self.outer, self.inner = ellipse, ellipse.inset(width)

    def contains(self, x, y):
        return self.outer.contains(x, y) and not self.inner.contains(x, y)

    def svg(self):
        o, i = self.outer, self.inner

        def arc(e):
            return (f"M{e.cx - e.rx:g},{e.cy:g} a{e.rx:g},{e.ry:g} 0 1,0 {2 * e.rx:g},0 "
                    f"a{e.rx:g},{e.ry:g} 0 1,0 {-2 * e.rx:g},0 Z")

        return f'<path fill-rule="evenodd" d="{arc(o)} {arc(i)}"'


def shapes():
    """(shape, colour, opacity, clip): painted in this order, each over the ones before."""
    tab = RoundRect(16, 38, 108, 90, 12)
    back = RoundRect(16, 58, 222, 214, 14)
    front = RoundRect(16, 88, 222, 222, 14)
    globe = Ellipse(GLOBE_CX, GLOBE_CY, GLOBE_R, GLOBE_R)
    sea = globe.inset(LINE)
    on_globe = [(Polygon([(GLOBE_CX + x, GLOBE_CY + y) for x, y in AMERICAS]), LAND, 1.0),
                (Polygon([(GLOBE_CX + x, GLOBE_CY + y) for x, y in EURAFRICA]), LAND, 1.0),
                (Ring(Ellipse(GLOBE_CX, GLOBE_CY, 30, GLOBE_R - LINE), 4), GRID, 0.35),
                (Ring(Ellipse(GLOBE_CX, GLOBE_CY, GLOBE_R - LINE, 24), 4), GRID, 0.35)]
    painted = [
        (tab, FOLDER_LINE, 1.0, None), (tab.inset(LINE), TAB, 1.0, None),
        (back, FOLDER_LINE, 1.0, None), (back.inset(LINE), BACK, 1.0, None),
        (front, FOLDER_LINE, 1.0, None), (front.inset(LINE), FRONT, 1.0, None),
        (RoundRect(16 + LINE, 88 + LINE, 222 - LINE, 108, 6), FRONT_SHINE, 0.8, None),
        (globe, GLOBE_LINE, 1.0, None), (sea, SEA, 1.0, None),
    ]
    painted += [(shape, colour, alpha, sea) for shape, colour, alpha in on_globe]
    return painted


def svg_text():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" '
             'viewBox="0 0 256 256">',
             '  <title>Zozevor</title>']
    clips = {}
    body = []
    for shape, colour, alpha, clip in shapes():
        attributes = f' fill="#{colour[0]:02x}{colour[1]:02x}{colour[2]:02x}"'
        if alpha < 1.0:
            attributes += f' fill-opacity="{alpha:g}"'
        if clip is not None:
            if id(clip) not in clips:
                clips[id(clip)] = f"clip{len(clips)}"
                lines.append(f'  <clipPath id="{clips[id(clip)]}">{clip.svg()}/></clipPath>')
            attributes += f' clip-path="url(#{clips[id(clip)]})"'
        body.append(f"  {shape.svg()}{attributes}/>")
    return "\n".join(lines + body + ["</svg>", ""])


def render(size, samples=8):
    """RGBA rows of the shapes at size by size pixels, transparent where nothing is painted."""
    painted = shapes()
    scale = 256.0 / size
    offsets = [(i + 0.5) / samples for i in range(samples)]
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for oy in offsets:
                y = (py + oy) * scale
                for ox in offsets:
                    x = (px + ox) * scale
                    # Premultiplied "over", bottom shape first.
                    sr = sg = sb = sa = 0.0
                    for shape, colour, alpha, clip in painted:
                        if clip is not None and not clip.contains(x, y):
                            continue
                        if shape.contains(x, y):
                            keep = 1.0 - alpha
                            sr = colour[0] * alpha + sr * keep
                            sg = colour[1] * alpha + sg * keep
                            sb = colour[2] * alpha + sb * keep
                            sa = alpha + sa * keep
                    r, g, b, a = r + sr, g + sg, b + sb, a + sa
            n = samples * samples
            if a == 0.0:
                row += bytes(4)
            else:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
        rows.append(bytes(row))
    return rows


def png_bytes(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pixel_art_rows(canvas):
    rows = []
    for line in canvas.pixels:
        row = bytearray()
        for colour in line:
            if colour == ".":  # white is the transparent colour of the pixel art
                row += bytes(4)
            else:
                hex_colour = make_artwork.PALETTE[colour]
                row += bytes(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5)) + b"\xff"
        rows.append(bytes(row))
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "zozevor.svg"), "w", encoding="utf-8") as out:
        out.write(svg_text())
    for size in (16, 32):
        rows = pixel_art_rows(make_artwork.program_icon(size))
        with open(os.path.join(here, f"zozevor-{size}.png"), "wb") as out:
            out.write(png_bytes(size, rows))
    for size in (48, 64, 128, 256):
        with open(os.path.join(here, f"zozevor-{size}.png"), "wb") as out:
            out.write(png_bytes(size, render(size)))


if __name__ == "__main__":
    main()
