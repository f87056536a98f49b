#!/usr/bin/env python3
"""Screenshot measurements for the menu and dialog window test.

  menu_shot.py titles SHOT X Y W         centre x of each menu title in the menu row
  menu_shot.py item SHOT X Y TX          centre y of the first item of the menu open under TX
  menu_shot.py items SHOT X Y TX         centre y of every item line of the menu open under TX
  menu_shot.py rows SHOT X Y TX          centre y of every item of that menu, disabled ones
                                         included (only the labels' column is read, so
                                         nothing beside a long menu counts)
  menu_shot.py diff A B X Y W H          changed pixels between two shots in a rectangle,
                                         and the changed area's centre: "count cx cy"
Coordinates are screen pixels; (X, Y) is the window's top-left corner. Only ink
and colour differences are measured, never exact pixels.
"""
import struct
import subprocess
import sys
import zlib

ROW = 24  # the menu row's height


def unfiltered_png(path):
    """Width, height and RGB bytes of an 8-bit RGB PNG whose rows carry no
    filter (as testing/scripts/screen_shot.py writes them), else None."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    at, idat, width, height = 8, [], 0, 0
    while at + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour != 2 or interlace != 0:
                return None
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + size
    rows = zlib.decompress(b"".join(idat))
    stride = width * 3 + 1
    if len(rows) != stride * height or any(rows[y * stride] for y in range(height)):
        return None
    return width, height, rows


def pixels(path, x, y, w, h):
    """The rectangle's size and its RGB bytes, row by row."""
    png = unfiltered_png(path)
    if png is not None:
        width, height, rows = png
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + w, width), min(y + h, height)
        stride = width * 3 + 1
        px = b"".join(rows[cy * stride + 1 + x0 * 3:cy * stride + 1 + x1 * 3] for cy in range(y0, y1))
        return max(x1 - x0, 0), max(y1 - y0, 0), px
    data = subprocess.run(
        ["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "ppm:-"],
        check=True, capture_output=True).stdout
    _, rest = data.split(b"\n", 1)
    dims, rest = rest.split(b"\n", 1)
    _, px = rest.split(b"\n", 1)
    cw, ch = (int(v) for v in dims.split())
    return cw, ch, px


def crop(path, x, y, w, h):
    cw, ch, px = pixels(path, x, y, w, h)

    def at(cx, cy):
        i = (cy * cw + cx) * 3
        return px[i], px[i + 1], px[i + 2]
    return cw, ch, at


def ink(rgb):
    return sum(rgb) / 3 < 140


def titles(path, x, y, w):
    # The left half of the row: the window buttons sit at its right end.
    cw, ch, at = crop(path, x, y, w // 2, ROW)
    cols = [any(ink(at(cx, cy)) for cy in range(4, ch - 4)) for cx in range(cw)]
    clusters, start, gap = [], None, 0
    for cx, on in enumerate(cols + [False] * 20):
        if on:
            if start is None:
                start = cx
            last, gap = cx, 0
        elif start is not None:
            gap += 1
            if gap >= 8:
                clusters.append((start + last) // 2)
                start = None
    print(" ".join(str(x + c) for c in clusters))


def item(path, x, y, tx):
    # Rows of ink below the menu row, under the title, form the item lines.
    left = max(tx - 20, x)
    cw, ch, at = crop(path, left, y + ROW + 2, 260, 200)
    rows = [any(ink(at(cx, cy)) for cx in range(cw)) for cy in range(ch)]
    start = None
    for cy, on in enumerate(rows):
        if on and start is None:
            start = cy
        elif not on and start is not None:
            print(y + ROW + 2 + (start + cy) // 2)
            return
    print(-1)


def items(path, x, y, tx):
    left = max(tx - 20, x)
    cw, ch, at = crop(path, left, y + ROW + 2, 260, 400)
    # The menu's own columns are light in its top margin; beside it a dimmed
    # window (a scrim) would read as ink everywhere. Rows of the menu are
    # mostly light; rows below it over a scrim are not.
    cols = [cx for cx in range(cw) if not ink(at(cx, 2))] or list(range(cw))
    # Without the menu's rounded border.
    cols = [cx for cx in cols if cols[0] + 2 < cx < cols[-1] - 2] or cols
    rows = [any(ink(at(cx, cy)) for cx in cols) and
            sum(1 for cx in cols if not ink(at(cx, cy))) * 2 > len(cols) for cy in range(ch)]
    centres, start = [], None
    for cy, on in enumerate(rows + [False]):
        if on and start is None:
            start = cy
        elif not on and start is not None:
            centres.append(y + ROW + 2 + (start + cy) // 2)
            start = None
    print(" ".join(str(c) for c in centres))


def rows(path, x, y, tx):
    # Labels start a little left of the title's centre. Grey (disabled) labels
    # are darker than 185 on average; separator lines are not.
    top = y + ROW + 2
    cw, ch, at = crop(path, max(tx - 12, x), top, 70, 600)
    lines = [any(sum(at(cx, cy)) / 3 < 185 for cx in range(cw)) for cy in range(ch)]
    centres, start = [], None
    for cy, on in enumerate(lines + [False]):
        if on and start is None:
            start = cy
        elif not on and start is not None:
            if cy - start >= 4:
                centres.append(top + (start + cy) // 2)
            start = None
    print(" ".join(str(c) for c in centres))


def diff(a, b, x, y, w, h):
    cw, ch, pa = pixels(a, x, y, w, h)
    _, _, pb = pixels(b, x, y, w, h)
    count, sx, sy = 0, 0, 0
    stride = cw * 3
    for cy in range(ch):
        ra = pa[cy * stride:(cy + 1) * stride]
        rb = pb[cy * stride:(cy + 1) * stride]
        if ra == rb:  # most rows of a settled screen: no pixel to look at
            continue
        for cx in range(cw):
            i = cx * 3
            if max(abs(ra[i] - rb[i]), abs(ra[i + 1] - rb[i + 1]), abs(ra[i + 2] - rb[i + 2])) > 8:
                count += 1
                sx += cx
                sy += cy
    if count:
        print(count, x + sx // count, y + sy // count)
    else:
        print(0, -1, -1)


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "titles":
        titles(args[0], *(int(v) for v in args[1:4]))
    elif cmd == "item":
        item(args[0], *(int(v) for v in args[1:4]))
    elif cmd == "items":
        items(args[0], *(int(v) for v in args[1:4]))
    elif cmd == "rows":
        rows(args[0], *(int(v) for v in args[1:4]))
    elif cmd == "diff":
        diff(args[0], args[1], *(int(v) for v in args[2:6]))
    else:
        sys.exit(f"unknown command {cmd}")


if __name__ == "__main__":
    main()
