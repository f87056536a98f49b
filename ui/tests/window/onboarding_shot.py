#!/usr/bin/env python3
"""Screenshot measurements for the onboarding window test.

  onboarding_shot.py mean SHOT X Y W H      mean red, green, blue and brightness
                                            of a rectangle: "r g b l"
  onboarding_shot.py inkspan SHOT X Y W H   the first and last columns of the
                                            rectangle holding pixels that stand
                                            out from its most common colour:
                                            "left right" (-1 -1 without ink)
Coordinates are screen pixels. Only colour statistics are measured, never
exact pixels.
"""
import collections
import sys

from menu_shot import crop


def mean(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    sums = [0, 0, 0]
    for cy in range(ch):
        for cx in range(cw):
            for i, v in enumerate(at(cx, cy)):
                sums[i] += v
    n = max(cw * ch, 1)
    r, g, b = (s / n for s in sums)
    print(int(r), int(g), int(b), int((r + g + b) / 3))


def inkspan(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    common = collections.Counter(at(cx, cy) for cy in range(ch) for cx in range(cw)).most_common(1)[0][0]
    cols = [cx for cx in range(cw)
            if any(max(abs(p - q) for p, q in zip(at(cx, cy), common)) > 60 for cy in range(ch))]
    if cols:
        print(x + cols[0], x + cols[-1])
    else:
        print(-1, -1)


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    args = [int(v) for v in sys.argv[3:7]]
    {"mean": mean, "inkspan": inkspan}[cmd](path, *args)


if __name__ == "__main__":
    main()
