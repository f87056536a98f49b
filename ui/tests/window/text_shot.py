#!/usr/bin/env python3
"""Screenshot measurements of drawn text for the window tests.

  text_shot.py gaps SHOT X Y W H     the columns of the rectangle that hold ink
                                     (pixels unlike its most common colour):
                                     "first last widest_gap" (-1 -1 0 without
                                     ink); the widest gap is the longest run
                                     of columns without ink between two with ink
  text_shot.py ink SHOT X Y W H      the number of pixels that hold ink
  text_shot.py spacing SHOT LAYOUT X Y   the letters of the words the text
                                     spacing probe drew (LAYOUT is its layout
                                     file; X Y the window's corner on the
                                     screen): per family and size, the most a
                                     gap between two letters is wider than the
                                     face lays it out, "<family:size> <excess
                                     px> <word:letters>", and last "worst
                                     <excess px> <family:size:word:letters>";
                                     exit status 3 while some row is not drawn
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


def coverage(at, x, y, w, h):
    """Black text on white: how much of each pixel the ink covers, 0..1."""
    return [[1.0 - sum(at(x + i, y + j)) / 765.0 for i in range(w)] for j in range(h)]


def spacing(path, layout, wx, wy):
    """A group of the layout holds a word's first letter, its first two, and so
    on, a row each; what a row adds to the one above is its last letter. The
    centre of a letter's ink is the column its added ink balances on; the
    distance between the centres of two neighbouring letters, less the face's
    own, is how much wider their gap is drawn than the face lays it out."""
    groups = []
    with open(layout) as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] == "group":
                x, y, rh, w = (int(float(v)) for v in parts[2:6])
                groups.append((parts[1], x, y, rh, w, [float(v) for v in parts[6:]]))
    right = max(g[1] + g[4] for g in groups)
    bottom = max(g[2] + g[3] * (len(g[5]) + 1) for g in groups)
    _, _, at = crop(path, wx, wy, right, bottom)
    worst_by_size = {}
    worst = (-1e9, "")
    for label, x, y, rh, w, expected in groups:
        family, size, word = label.split(":")
        above = None
        centre_above = None
        for k in range(len(expected) + 1):
            row = coverage(at, x, y + k * rh, w, rh)
            added = [sum(max(0.0, row[j][i] - (above[j][i] if above else 0.0))
                         for j in range(rh)) for i in range(w)]
            mass = sum(added)
            if mass < 0.5:
                print(f"{label}: no ink for letter {k + 1}")
                sys.exit(3)
            centre = sum((i + 0.5) * a for i, a in enumerate(added)) / mass
            if k > 0:
                excess = centre - centre_above - expected[k - 1]
                pair = f"{word}:{word[k - 1:k + 1]}"
                key = f"{family}:{size}"
                if key not in worst_by_size or excess > worst_by_size[key][0]:
                    worst_by_size[key] = (excess, pair)
                if excess > worst[0]:
                    worst = (excess, f"{key}:{pair}")
            above = row
            centre_above = centre
    for key, (excess, pair) in worst_by_size.items():
        print(f"{key} {excess:.2f} {pair}")
    print(f"worst {worst[0]:.2f} {worst[1]}")


def main():
    what = sys.argv[1]
    path = sys.argv[2]
    if what == "spacing":
        spacing(path, sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
        return
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    if what == "gaps":
        gaps(path, x, y, w, h)
    elif what == "ink":
        ink(path, x, y, w, h)
    else:
        sys.exit(f"unknown measure {what}")


if __name__ == "__main__":
    main()
