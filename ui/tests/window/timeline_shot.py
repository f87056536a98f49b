#!/usr/bin/env python3
"""Screenshot measurements for the timeline window test.

  timeline_shot.py stripes SHOT X Y H    track rows down the header column whose
                                         left edge is X, from Y for H pixels:
                                         "count top1 bottom1 top2 bottom2 ..."
  timeline_shot.py ink SHOT X Y W H      pixels that stand out from the
                                         rectangle's most common colour
  timeline_shot.py right_edge SHOT SX Y X2  from (SX, Y) rightwards, the last
                                         pixel unlike the background (the
                                         colour at X2) before 4 like it
  timeline_shot.py orange SHOT X Y W H   pixels of the playhead's orange
  timeline_shot.py green SHOT X Y W H    pixels of the snap feedback's green:
                                         G high, R and B far below it (a
                                         green track's own colour is paler)
Coordinates are screen pixels. Only colour differences are measured, never
exact pixels.
"""
import collections
import sys

from menu_shot import crop


def colourful(rgb):
    return max(rgb) - min(rgb) > 40


def stripes(path, x, y, h):
    # Each track row starts with a stripe of its colour down its header; the
    # next row's stripe has another colour. Runs shorter than 40 px are not rows.
    _, ch, at = crop(path, x, y, 3, h)
    runs, start, prev = [], None, None
    for cy in range(ch):
        rgb = at(1, cy)
        on = colourful(rgb)
        changed = prev is not None and sum(abs(a - b) for a, b in zip(rgb, prev)) > 60
        if start is not None and (not on or changed):
            runs.append((start, cy))
            start = None
        if on and start is None:
            start = cy
        prev = rgb
    if start is not None:
        runs.append((start, ch))
    rows = [(y + a, y + b) for a, b in runs if b - a >= 40]
    print(len(rows), *[v for r in rows for v in r])


def ink(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    pixels = [at(cx, cy) for cy in range(ch) for cx in range(cw)]
    common = collections.Counter(pixels).most_common(1)[0][0]
    print(sum(1 for p in pixels if sum(abs(a - b) for a, b in zip(p, common)) > 90))


def green(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    count = 0
    for cy in range(ch):
        for cx in range(cw):
            r, g, b = at(cx, cy)
            if g > 120 and g - r > 100 and g - b > 45:
                count += 1
    print(count)


def right_edge(path, sx, y, x2):
    # The background is the colour at X2; the edge is the last pixel that
    # differs from it, anti-aliased ones included, before 4 in a row that don't.
    cw, _, at = crop(path, sx, y, x2 - sx + 1, 1)
    back = at(cw - 1, 0)
    last, run = 0, 0
    for cx in range(cw):
        if sum(abs(a - b) for a, b in zip(at(cx, 0), back)) > 30:
            last, run = cx, 0
        else:
            run += 1
            if run >= 4:
                break
    print(sx + last)


def orange(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    count = 0
    for cy in range(ch):
        for cx in range(cw):
            r, g, b = at(cx, cy)
            if r > 190 and 40 < g < 140 and b < 80:
                count += 1
    print(count)


if __name__ == "__main__":
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "stripes":
        stripes(args[0], *map(int, args[1:4]))
    elif cmd == "ink":
        ink(args[0], *map(int, args[1:5]))
    elif cmd == "right_edge":
        right_edge(args[0], *map(int, args[1:4]))
    elif cmd == "orange":
        orange(args[0], *map(int, args[1:5]))
    elif cmd == "green":
        green(args[0], *map(int, args[1:5]))
    else:
        sys.exit(f"unknown measurement {cmd}")
