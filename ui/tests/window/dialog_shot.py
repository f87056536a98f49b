#!/usr/bin/env python3
"""Screenshot and capture measurements for the dialog and title bar window tests.

  dialog_shot.py popup BEFORE AFTER X Y W H
      A pop-up that opened between two shots inside the rectangle: its box and
      its lines of text, each "y" or "y*" for a line on a selected (tinted) row:
      "left top right bottom y1 y2* y3 ..."
  dialog_shot.py hue SHOT X Y W H R G B
      Of the pixels in the rectangle that stand out from its most common
      colour, how many lie nearer colour (R, G, B) than to grey: "count total"
  dialog_shot.py extent SHOT X Y W H
      The columns of the rectangle holding dark pixels (a waveform on the light
      lanes): "first last", or "-1 -1"
  dialog_shot.py filled SHOT X Y W H
      The box of the dark-filled button in the rectangle (rows with a run of
      at least 50 dark pixels): "left top right bottom", or "-1 -1 -1 -1"
  dialog_shot.py tone CAPTURE RATE
      A stereo float32 capture: the first sound's frame, the sign of its
      first samples, the peak and the frequency (zero crossings) over the
      0.4 s after its first 0.1 s: "onset rising peak hz"
  dialog_shot.py chime CAPTURE RATE
      The capture's left and right peaks and the frames at which each channel's
      energy peaks: "left_peak right_peak left_at right_at"
  dialog_shot.py choice SHOT X Y W H
      A choice of a row of choices: the share of its pixels tinted blue (the
      selection's fill) in percent, and the brightness of its darkest pixel
      (its text): "tinted darkest"
  dialog_shot.py brightness SHOT X Y W H
      The mean brightness of the rectangle's pixels: "mean"
Coordinates are screen pixels. Colours are compared by distance, never exactly.
"""
import array
import collections
import sys

from menu_shot import crop


def dark(rgb):
    return sum(rgb) / 3 < 140


def popup(before, after, x, y, w, h):
    _, _, pa = crop(before, x, y, w, h)
    _, _, pb = crop(after, x, y, w, h)
    changed = [[max(abs(p - q) for p, q in zip(pa(cx, cy), pb(cx, cy))) > 24 for cx in range(w)]
               for cy in range(h)]
    # The box: rows and columns where much changed (a hover elsewhere changes
    # only a little).
    rows = [cy for cy in range(h) if sum(changed[cy]) > 60]
    cols = [cx for cx in range(w) if sum(changed[cy][cx] for cy in range(h)) > 60]
    if not rows or not cols:
        print(-1, -1, -1, -1)
        return
    top, bottom, left, right = rows[0], rows[-1], cols[0], cols[-1]
    lines, start = [], None
    for cy in range(top + 2, bottom - 1):
        on = any(dark(pb(cx, cy)) for cx in range(left + 6, right - 6))
        if on and start is None:
            start = cy
        elif not on and start is not None:
            centre = (start + cy) // 2
            # The box takes in the pop-up's shadow, a few points wide: the
            # row's tint is looked for a little further in.
            tinted = any(b - r > 20 for r, _, b in (pb(cx, centre) for cx in range(left + 7, left + 24)))
            lines.append(f"{y + centre}{'*' if tinted else ''}")
            start = None
    print(x + left, y + top, x + right, y + bottom, *lines)


def outstanding(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    pixels = [at(cx, cy) for cy in range(ch) for cx in range(cw)]
    common = collections.Counter(pixels).most_common(1)[0][0]
    return cw, ch, at, common


def far(rgb, ref, limit=40):
    return max(abs(p - q) for p, q in zip(rgb, ref)) > limit


def hue(path, x, y, w, h, r, g, b):
    cw, ch, at, common = outstanding(path, x, y, w, h)
    count = total = 0
    for cy in range(ch):
        for cx in range(cw):
            rgb = at(cx, cy)
            if not far(rgb, common):
                continue
            total += 1
            grey = sum(rgb) / 3
            to_colour = sum((p - q) ** 2 for p, q in zip(rgb, (r, g, b)))
            to_grey = sum((p - grey) ** 2 for p in rgb)
            if to_colour < to_grey:
                count += 1
    print(count, total)


def extent(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    cols = [cx for cx in range(cw) if any(sum(at(cx, cy)) / 3 < 160 for cy in range(ch))]
    print(x + cols[0], x + cols[-1]) if cols else print(-1, -1)


def filled(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    boxes = []
    for cy in range(ch):
        run = best = (0, -1)
        start = None
        for cx in range(cw + 1):
            on = cx < cw and sum(at(cx, cy)) / 3 < 90
            if on and start is None:
                start = cx
            elif not on and start is not None:
                if cx - start > best[1] - best[0]:
                    best = (start, cx)
                start = None
        if best[1] - best[0] >= 50:
            boxes.append((best[0], cy, best[1] - 1))
    if not boxes:
        print(-1, -1, -1, -1)
        return
    print(x + min(b[0] for b in boxes), y + boxes[0][1], x + max(b[2] for b in boxes),
          y + boxes[-1][1])


def read_capture(path):
    a = array.array("f")
    with open(path, "rb") as f:
        data = f.read()
    a.frombytes(data[: len(data) // 8 * 8])
    return a[0::2], a[1::2]


def tone(path, rate):
    left, _ = read_capture(path)
    onset = next((i for i, v in enumerate(left) if abs(v) > 1e-5), -1)
    if onset < 0:
        print(-1, 0, 0, 0)
        return
    # A sine starting at phase 0 rises for its first quarter period.
    first = left[onset:onset + rate // 2000]
    rising = int(all(v >= 0 for v in first))
    window = left[onset + rate // 10:onset + rate // 2]
    peak = max((abs(v) for v in window), default=0.0)
    # The frequency from the median period between rising zero crossings
    # (placed between samples): a dropout of a loaded machine in the capture
    # makes a few periods wrong, not the median.
    rises = [i + a / (a - b) for i, (a, b) in enumerate(zip(window, window[1:]))
             if a < 0 <= b]
    periods = sorted(b - a for a, b in zip(rises, rises[1:]))
    frequency = rate / periods[len(periods) // 2] if periods else 0
    print(onset, rising, f"{peak:.4f}", f"{frequency:.1f}")


def chime(path, rate):
    left, right = read_capture(path)
    block = rate // 50

    def loudest(ch):
        best, at = 0.0, -1
        for start in range(0, len(ch) - block, block):
            e = sum(v * v for v in ch[start:start + block])
            if e > best:
                best, at = e, start
        return at
    print(f"{max((abs(v) for v in left), default=0):.4f}",
          f"{max((abs(v) for v in right), default=0):.4f}", loudest(left), loudest(right))


def choice(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    pixels = [at(cx, cy) for cy in range(ch) for cx in range(cw)]
    tinted = sum(1 for r, g, b in pixels if b - r > 12)
    darkest = min(sum(p) / 3 for p in pixels)
    print(round(100 * tinted / max(len(pixels), 1)), round(darkest))


def brightness(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    pixels = [sum(at(cx, cy)) / 3 for cy in range(ch) for cx in range(cw)]
    print(f"{sum(pixels) / max(len(pixels), 1):.2f}")


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "popup":
        popup(args[0], args[1], *(int(v) for v in args[2:6]))
    elif cmd == "hue":
        hue(args[0], *(int(v) for v in args[1:8]))
    elif cmd == "extent":
        extent(args[0], *(int(v) for v in args[1:5]))
    elif cmd == "filled":
        filled(args[0], *(int(v) for v in args[1:5]))
    elif cmd == "choice":
        choice(args[0], *(int(v) for v in args[1:5]))
    elif cmd == "brightness":
        brightness(args[0], *(int(v) for v in args[1:5]))
    elif cmd == "tone":
        tone(args[0], int(args[1]))
    elif cmd == "chime":
        chime(args[0], int(args[1]))
    else:
        sys.exit(f"unknown command {cmd}")


if __name__ == "__main__":
    main()
