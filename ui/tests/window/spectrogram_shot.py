#!/usr/bin/env python3
"""Screenshot measurements for the spectrogram window test.

  spectrogram_shot.py rows SHOT X Y W H   over the rectangle: the y of its
                                          brightest row (mean luminance of the
                                          middle half of each row), the share
                                          of dark pixels in thousandths, and
                                          the brightest row's luminance
  spectrogram_shot.py grey SHOT X Y W H   the share of grey pixels (red, green
                                          and blue within 10 of each other) in
                                          thousandths
  spectrogram_shot.py shift BEFORE AFTER X Y W H   how many pixels the
                                          rectangle's picture moved up from
                                          BEFORE to AFTER (the offset whose
                                          rows match best; 0 when it stayed)
Coordinates are screen pixels; the rectangle is measured 3 pixels inside its
edges, clear of the clip's outline and the playhead.
"""
import sys

from menu_shot import pixels


def crop(path, x, y, w, h):
    x, y, w, h = x + 3, y + 3, w - 6, h - 6
    cw, ch, px = pixels(path, x, y, w, h)
    return x, y, cw, ch, px


def luminance(px, i):
    return 0.2126 * px[i] + 0.7152 * px[i + 1] + 0.0722 * px[i + 2]


def rows(path, x, y, w, h):
    x0, y0, cw, ch, px = crop(path, x, y, w, h)
    best_y, best, dark = y0, -1.0, 0
    for cy in range(ch):
        total = 0.0
        for cx in range(cw // 4, cw * 3 // 4):
            total += luminance(px, (cy * cw + cx) * 3)
        mean = total / max(cw * 3 // 4 - cw // 4, 1)
        if mean > best:
            best, best_y = mean, y0 + cy
        dark += sum(1 for cx in range(cw) if luminance(px, (cy * cw + cx) * 3) < 60)
    print(best_y, dark * 1000 // max(cw * ch, 1), int(best))


def grey(path, x, y, w, h):
    _, _, cw, ch, px = crop(path, x, y, w, h)
    n = cw * ch
    count = 0
    for i in range(0, n * 3, 3):
        if max(px[i:i + 3]) - min(px[i:i + 3]) <= 10:
            count += 1
    print(count * 1000 // max(n, 1))


def row_profile(path, x, y, w, h):
    _, _, cw, ch, px = crop(path, x, y, w, h)
    return [sum(luminance(px, (cy * cw + cx) * 3) for cx in range(cw)) / max(cw, 1)
            for cy in range(ch)]


def shift(before_path, after_path, x, y, w, h):
    before = row_profile(before_path, x, y, w, h)
    after = row_profile(after_path, x, y, w, h)
    # Offsets up to half the height, each compared over the same number of
    # rows, so a larger offset is not favoured by comparing fewer of them.
    span = len(before) // 2
    best, best_offset = None, 0
    for offset in range(span + 1):
        diff = sum(abs(before[r + offset] - after[r]) for r in range(span)) / span
        if best is None or diff < best - 1e-9:
            best, best_offset = diff, offset
    print(best_offset)


if __name__ == "__main__":
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "rows":
        rows(args[0], *map(int, args[1:5]))
    elif cmd == "grey":
        grey(args[0], *map(int, args[1:5]))
    elif cmd == "shift":
        shift(args[0], args[1], *map(int, args[2:6]))
    else:
        sys.exit(f"unknown measurement {cmd}")
