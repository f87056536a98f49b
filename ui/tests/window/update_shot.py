#!/usr/bin/env python3
"""Screenshot measurements for the update window tests.

  update_shot.py mean SHOT X Y W H            mean brightness (0-255) of a rectangle
  update_shot.py colour SHOT X Y W H R G B    pixels within 40 of the colour R G B, and
                                              their centre: "count cx cy" (-1 -1 for none)
Coordinates are screen pixels. Only averages and colour counts are measured,
never exact pixels.
"""
import sys

import menu_shot


def pixels(path, x, y, w, h):
    _, _, data = menu_shot.pixels(path, x, y, w, h)
    return [data[i:i + 3] for i in range(0, len(data) - 2, 3)]


def main():
    what, path = sys.argv[1], sys.argv[2]
    x, y, w, h = (int(v) for v in sys.argv[3:7])
    px = pixels(path, x, y, w, h)
    if what == "mean":
        print(int(sum(sum(p) for p in px) / (3 * max(len(px), 1))))
    elif what == "colour":
        r, g, b = (int(v) for v in sys.argv[7:10])
        hits = [i for i, p in enumerate(px) if abs(p[0] - r) + abs(p[1] - g) + abs(p[2] - b) <= 40]
        if not hits:
            print(0, -1, -1)
            return
        cx = x + sum(i % w for i in hits) // len(hits)
        cy = y + sum(i // w for i in hits) // len(hits)
        print(len(hits), cx, cy)
    else:
        sys.exit(f"unknown measurement {what}")


if __name__ == "__main__":
    main()
