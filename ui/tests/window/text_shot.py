#!/usr/bin/env python3
"""Screenshot measurements of drawn text for the window tests.

  text_shot.py gaps SHOT X Y W H     the columns of the rectangle that hold ink
                                     (pixels unlike its most common colour):
                                     "first last widest_gap" (-1 -1 0 without
                                     ink); the widest gap is the longest run
                                     of columns without ink between two with ink
  text_shot.py ink SHOT X Y W H      the number of pixels that hold ink
Coordinates are screen pixels. Only colour differences are measured, never
exact pixels: a faint text on a light or a dark fill counts the same.
"""
import collections
import sys

from menu_shot import crop

# Summed over the three channels. Faint text at 9 points is drawn light: its
# strokes differ from the fill by 80 to 150 in either theme, a one-pixel dash
# by 80 to 100; the fills themselves are flat.
INK = 40


def ink_columns(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    pixels = [[at(cx, cy) for cx in range(cw)] for cy in range(ch)]
    common = collections.Counter(p for row in pixels for p in row).most_common(1)[0][0]

    def is_ink(p):
        return sum(abs(a - b) for a, b in zip(p, common)) > INK
    return [sum(1 for cy in range(ch) if is_ink(pixels[cy][cx])) for cx in range(cw)]


def gaps(path, x, y, w, h):
    cols = ink_columns(path, x, y, w, h)
    inked = [i for i, n in enumerate(cols) if n > 0]
    if not inked:
        print(-1, -1, 0)
        return
    widest = max((b - a - 1 for a, b in zip(inked, inked[1:])), default=0)
    print(x + inked[0], x + inked[-1], widest)


def ink(path, x, y, w, h):
    print(sum(ink_columns(path, x, y, w, h)))


def main():
    what = sys.argv[1]
    path = sys.argv[2]
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    if what == "gaps":
        gaps(path, x, y, w, h)
    elif what == "ink":
        ink(path, x, y, w, h)
    else:
        sys.exit(f"unknown measure {what}")


if __name__ == "__main__":
    main()
