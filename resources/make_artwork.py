#!/usr/bin/env python3
"""Draws the program's artwork as XPM files in this folder: the program icon (32x32 and
16x16), the seven button images and the six result images, 16x16 pixels in the 16-colour
VGA palette on white. White is the transparent colour; the program masks it out at load.

Run it again after a change: python3 resources/make_artwork.py
"""

import math
import os

PALETTE = {
    ".": "#FFFFFF",  # white: transparent
    "#": "#000000",  # black
    "r": "#800000",  # maroon
    "g": "#008000",  # green
    "o": "#808000",  # olive
    "n": "#000080",  # navy
    "p": "#800080",  # purple
    "t": "#008080",  # teal
    "s": "#C0C0C0",  # silver
    "d": "#808080",  # grey
    "R": "#FF0000",  # red
    "G": "#00FF00",  # lime
    "Y": "#FFFF00",  # yellow
    "B": "#0000FF",  # blue
    "M": "#FF00FF",  # fuchsia
    "C": "#00FFFF",  # aqua
}


class Canvas:
    def __init__(self, size):
        self.size = size
        self.pixels = [["." for _ in range(size)] for _ in range(size)]

    def set(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, fill, outline="#"):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                colour = outline if edge and outline else fill
                if colour:
                    self.set(x, y, colour)

    def hline(self, x0, x1, y, colour):
        for x in range(x0, x1 + 1):
            self.set(x, y, colour)

    def vline(self, x, y0, y1, colour):
        for y in range(y0, y1 + 1):
            self.set(x, y, colour)

    def disc(self, cx, cy, radius, fill, outline="#"):
        for y in range(self.size):
            for x in range(self.size):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= radius - 1:
                    self.set(x, y, fill)
                elif d <= radius and outline:
                    self.set(x, y, outline)

    def to_xpm(self, name):
        used = sorted({c for row in self.pixels for c in row}, key=list(PALETTE).index)
        lines = ["/* XPM */", f"static const char* {name}[] = {{",
                 f'"{self.size} {self.size} {len(used)} 1",']
        lines += [f'"{c} c {PALETTE[c]}",' for c in used]
        rows = ["".join(row) for row in self.pixels]
        lines += [f'"{row}",' for row in rows[:-1]] + [f'"{rows[-1]}"', "};", ""]
        return "\n".join(lines)


# --- pieces -------------------------------------------------------------------------------

def page(c, x0, y0, x1, y1, fold=3):
    c.rect(x0, y0, x1, y1, ".")
    # The folded top right corner: cut the outline, then draw the fold's two edges.
    for i in range(fold):
        c.set(x1, y0 + i, ".")
        c.set(x1 - fold + 1 + i, y0, ".")
    for i in range(fold + 1):
        c.set(x1 - fold + i, y0 + i, "#")
    c.vline(x1 - fold, y0, y0 + fold, "#")
    c.hline(x1 - fold, x1, y0 + fold, "#")
    for y in range(y0 + 1, y0 + fold):
        for x in range(x1 - fold + 1, x1):
            if x - (x1 - fold) < y - y0:
                c.set(x, y, "s")


def folder(c, x0, y0, x1, y1):
    c.rect(x0, y0 + 1, x0 + 4, y0 + 2, "Y")  # tab
    c.rect(x0, y0 + 2, x1, y1, "Y")
    c.hline(x0 + 1, x1 - 1, y0 + 3, "o")


def open_folder(c, x0, y0, x1, y1):
    c.rect(x0, y0, x0 + 4, y0 + 1, "o")
    c.rect(x0, y0 + 1, x1 - 2, y1, "o")
    height = y1 - (y0 + 4)
    for i in range(height + 1):  # the front flap, leaning right
        y = y0 + 4 + i
        left = x0 + 3 - (3 * i) // max(height, 1)
        right = x1 - (3 * i) // max(height, 1)
        c.hline(left, right, y, "Y")
        c.set(left, y, "#")
        c.set(right, y, "#")
    c.hline(x0 + 3, x1, y0 + 4, "#")
    c.hline(x0, x1 - 3, y1, "#")


def globe(c, cx, cy, radius):
    c.disc(cx, cy, radius, "B")
    # Two continents, placed relative to the radius so both sizes read as a globe.
    land = [(-0.55, -0.45), (-0.35, -0.45), (-0.55, -0.2), (-0.3, -0.2), (-0.45, 0.05),
            (0.25, -0.1), (0.45, -0.1), (0.25, 0.15), (0.45, 0.15), (0.3, 0.4), (0.1, 0.4),
            (0.1, -0.6), (-0.1, 0.6)]
    step = max(1, int(radius // 4))
    for (fx, fy) in land:
        x = int(cx + fx * (radius - 1))
        y = int(cy + fy * (radius - 1))
        for dy in range(step):
            for dx in range(step):
                if math.hypot(x + dx + 0.5 - cx, y + dy + 0.5 - cy) < radius - 1:
                    c.set(x + dx, y + dy, "G" if fy < 0.3 else "g")


def network_stand(c, cx, y_top, y_bottom, x0, x1):
    c.vline(cx, y_top, y_bottom - 1, "#")
    c.hline(x0, x1, y_bottom, "#")
    c.rect(cx - 1, y_bottom - 1, cx + 1, y_bottom + 1 if y_bottom + 1 < c.size else y_bottom, "d")


def floppy(c, x0, y0, x1, y1):
    c.rect(x0, y0, x1, y1, "n")
    c.rect(x0 + 2, y0, x1 - 2, y0 + (y1 - y0) // 2 - 1, ".")  # label
    c.hline(x0 + 3, x1 - 3, y0 + 2, "d")
    if y1 - y0 > 8:
        c.hline(x0 + 3, x1 - 3, y0 + 4, "d")
    sy = y0 + (y1 - y0) // 2 + 2
    c.rect(x0 + 3, sy, x1 - 3, y1, "s")  # shutter
    c.rect(x0 + 4, sy + 1, x0 + 5, y1 - 1, "n", outline=None)


def plus(c, cx, cy):
    c.rect(cx - 3, cy - 1, cx + 2, cy, "R", outline=None)
    c.rect(cx - 1, cy - 3, cx, cy + 2, "R", outline=None)


def minus(c, cx, cy):
    c.rect(cx - 3, cy - 1, cx + 2, cy, "R", outline=None)


def curved_arrow(c):
    # An arc over the folder that ends in a head pointing down into it.
    for x, y in ((5, 3), (5, 2), (6, 1), (7, 0), (8, 0), (9, 0), (10, 0), (11, 1), (12, 2)):
        c.set(x, y, "r")
    c.hline(10, 15, 3, "r")
    c.hline(11, 14, 4, "r")
    c.hline(12, 13, 5, "r")


# --- the images ---------------------------------------------------------------------------

def program_icon(size):
    c = Canvas(size)
    k = size // 16
    folder(c, 0, 2 * k, 13 * k - 1, 13 * k)
    globe(c, 10.5 * k, 9.5 * k, 5.5 * k)
    return c


def new_list():
    c = Canvas(16)
    page(c, 2, 1, 13, 14)
    return c


def open_list():
    c = Canvas(16)
    open_folder(c, 0, 6, 15, 15)
    curved_arrow(c)
    return c


def save_list():
    c = Canvas(16)
    floppy(c, 1, 1, 14, 14)
    return c


def network_folder(sign):
    c = Canvas(16)
    folder(c, 0, 2, 10, 10)
    globe(c, 9.5, 8.5, 4)
    network_stand(c, 5, 11, 14, 1, 13)
    sign(c, 13, 2)
    return c


def save_file():
    c = Canvas(16)
    floppy(c, 3, 0, 12, 9)
    network_stand(c, 7, 10, 14, 1, 14)
    return c


def open_folder_file():
    c = Canvas(16)
    open_folder(c, 1, 1, 14, 9)
    network_stand(c, 7, 10, 14, 1, 14)
    return c


def result_media():
    c = Canvas(16)
    page(c, 1, 0, 12, 15)
    c.disc(9, 10, 5, "s")
    c.disc(9, 10, 3, "C", outline="t")
    c.disc(9, 10, 1.2, ".", outline="#")
    return c


def result_archive():
    c = Canvas(16)
    c.rect(1, 2, 13, 5, "R")
    c.hline(3, 12, 3, "Y")
    c.rect(2, 6, 14, 9, "B")
    c.hline(4, 13, 7, "Y")
    c.rect(1, 10, 13, 13, "g")
    c.hline(3, 12, 11, "Y")
    return c


def result_document():
    c = Canvas(16)
    c.rect(2, 1, 13, 15, ".")
    for x in (4, 7, 10):  # spiral rings
        c.vline(x, 0, 2, "d")
    c.hline(3, 12, 3, "R")
    for y in (5, 7, 9, 11, 13):
        c.hline(4, 11, y, "B")
    return c


def result_program():
    c = Canvas(16)
    c.rect(0, 2, 15, 13, ".")
    c.rect(1, 3, 14, 4, "n", outline=None)
    c.set(13, 3, "s")
    c.set(13, 4, "s")
    c.hline(1, 14, 5, "#")
    return c


def result_other():
    c = Canvas(16)
    page(c, 2, 0, 13, 15)
    return c


def result_folder():
    c = Canvas(16)
    folder(c, 1, 2, 14, 13)
    return c


IMAGES = {
    "program-32": lambda: program_icon(32),
    "program-16": lambda: program_icon(16),
    "button-1010": new_list,
    "button-1005": open_list,
    "button-1006": save_list,
    "button-1007": lambda: network_folder(plus),
    "button-1011": lambda: network_folder(minus),
    "button-1009": save_file,
    "button-1008": open_folder_file,
    "result-0": result_media,
    "result-1": result_archive,
    "result-2": result_document,
    "result-3": result_program,
    "result-4": result_other,
    "result-5": result_folder,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, draw in IMAGES.items():
        symbol = name.replace("-", "_")
        with open(os.path.join(here, name + ".xpm"), "w", encoding="ascii") as out:
            out.write(draw().to_xpm(symbol))


if __name__ == "__main__":
    main()
