#!/usr/bin/env python3
"""Colour statistics of a screenshot of the Quillet window, for the window test.

Usage: shot_metrics.py SHOT.png X Y W H
       shot_metrics.py --popup SHOT.png X Y W H
Prints one "name value" line per figure. (X, Y, W, H) is the window's rectangle
on the screen. Only the menu row and the status bar band (the bottom 26 points)
are inspected, by colour statistics; no exact pixel is compared.
"""
import sys

from menu_shot import pixels

# The light theme's chrome colour, rgb(235, 235, 232).
CHROME = (235, 235, 232)


def crop(path, x, y, w, h):
    """The pixels of a rectangle of the screenshot, row by row."""
    cw, ch, px = pixels(path, x, y, w, h)
    return cw, ch, lambda r: px[r * cw * 3:(r + 1) * cw * 3]


def popup_top(path, x0, y0, ww, wh):
    """The top edge of a pop-up menu opened above the status bar's right end:
    the highest row of the white menu fill in a column near the window's edge,
    looking upwards until the panel colour behind the menu shows again."""
    column = x0 + ww - 40
    w, h, row = crop(path, column, y0, 1, wh - 27)
    panel = (242, 242, 239)
    top = None
    outside = 0
    for y in range(h - 1, -1, -1):
        rgb = tuple(row(y)[0:3])
        if min(rgb) >= 250:
            top = y
            outside = 0
        elif top is not None and all(abs(a - b) <= 2 for a, b in zip(rgb, panel)):
            outside += 1
            if outside >= 3:
                break
    print("popup_top", (y0 + top) if top is not None else -1)


def main():
    if sys.argv[1] == "--popup":
        popup_top(sys.argv[2], *(int(v) for v in sys.argv[3:7]))
        return
    path = sys.argv[1]
    x0, y0, ww, wh = (int(v) for v in sys.argv[2:6])
    w, band_h, band_row = crop(path, x0, y0 + wh - 26, ww, 26)

    def near(rgb, ref, tol=3):
        return all(abs(a - b) <= tol for a, b in zip(rgb, ref))

    fill = 0
    count = 0
    status_ink = 0
    right_left = None
    orange = 0
    for y in range(band_h):
        r_ = band_row(y)
        for x in range(w):
            rgb = (r_[3 * x], r_[3 * x + 1], r_[3 * x + 2])
            count += 1
            if near(rgb, CHROME):
                fill += 1
            if 4 <= y < band_h - 4:
                dark = sum(rgb) < 3 * 190
                if dark and 20 <= x < 400:
                    status_ink += 1
                # The right-hand group (figures line, buttons, language chip)
                # starts well right of the status text's region.
                if dark and 940 <= x < w - 12:
                    right_left = x if right_left is None else min(right_left, x)
            # The Tour button's text is the only orange ink in the bar (its fill
            # is a far paler orange tint).
            if rgb[0] - rgb[2] > 45 and rgb[0] - rgb[1] > 30:
                orange += 1
    print("status_fill_fraction", round(fill / count, 3))
    print("status_text_ink", status_ink)
    print("right_group_width", (w - 12 - right_left) if right_left is not None else 0)
    print("tour_text_pixels", orange)

    _, top_h, top_row = crop(path, x0, y0 + 2, ww, 18)
    top = 0
    top_count = 0
    for y in range(top_h):
        r_ = top_row(y)
        for x in range(10, w - 200):
            top_count += 1
            if near((r_[3 * x], r_[3 * x + 1], r_[3 * x + 2]), CHROME):
                top += 1
    print("menu_row_fill_fraction", round(top / top_count, 3))


if __name__ == "__main__":
    main()
