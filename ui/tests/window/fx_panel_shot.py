#!/usr/bin/env python3
"""Measurements for the FX panel's window test.

  fx_panel_shot.py level CAPTURE HZ [CH]   level in dB of a tone in a raw stereo float capture
                                           at 48 kHz (channel CH, 0 left by default; its
                                           loudest half second)
  fx_panel_shot.py colour SHOT X Y W H R G B
                                           pixels of a rectangle within 24 of the colour
  fx_panel_shot.py colour_top SHOT X Y W H R G B
                                           the topmost row holding such pixels, or -1
  fx_panel_shot.py reddish SHOT X Y W H    pixels of a rectangle whose red stands 60 above
                                           green and blue (`red`, also where a thin line
                                           blends it with the background)
Coordinates are screen pixels.
"""
import array
import math
import sys

from menu_shot import crop

RATE = 48000


def level(path, hz, channel=0):
    samples = array.array("f")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[: len(data) // 8 * 8])
    left = samples[channel::2]
    size = RATE // 2
    if len(left) < size:
        sys.exit(f"capture too short: {len(left)} frames")
    # Half-second blocks every tenth of a second, each with a Hann window so a
    # steady tone reads the same wherever the block falls; playback may start
    # or stall inside the capture, so the loudest block is the tone's level.
    w = 2.0 * math.pi * hz / RATE
    hann = [0.5 - 0.5 * math.cos(2.0 * math.pi * n / (size - 1)) for n in range(size)]
    cos = [math.cos(w * n) for n in range(size)]
    sin = [math.sin(w * n) for n in range(size)]
    norm = sum(hann)
    best = 1e-12
    for start in range(0, len(left) - size + 1, RATE // 10):
        block = left[start:start + size]
        re = sum(v * h * c for v, h, c in zip(block, hann, cos))
        im = sum(v * h * s for v, h, s in zip(block, hann, sin))
        best = max(best, 2.0 * math.hypot(re, im) / norm)
    print(f"{20.0 * math.log10(best):.3f}")


def colour_rows(path, x, y, w, h, r, g, b):
    """The rows of the rectangle's pixels within 24 of the colour."""
    cw, ch, at = crop(path, x, y, w, h)
    for cy in range(ch):
        for cx in range(cw):
            p = at(cx, cy)
            if abs(p[0] - r) <= 24 and abs(p[1] - g) <= 24 and abs(p[2] - b) <= 24:
                yield y + cy


def colour(path, x, y, w, h, r, g, b):
    print(sum(1 for _ in colour_rows(path, x, y, w, h, r, g, b)))


def colour_top(path, x, y, w, h, r, g, b):
    print(min(colour_rows(path, x, y, w, h, r, g, b), default=-1))


def reddish(path, x, y, w, h):
    cw, ch, at = crop(path, x, y, w, h)
    count = 0
    for cy in range(ch):
        for cx in range(cw):
            r, g, b = at(cx, cy)
            if r - max(g, b) > 60:
                count += 1
    print(count)


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "level":
        level(args[0], float(args[1]), int(args[2]) if len(args) > 2 else 0)
    elif cmd == "reddish":
        reddish(args[0], *(int(v) for v in args[1:5]))
    elif cmd == "colour":
        colour(args[0], *(int(v) for v in args[1:8]))
    elif cmd == "colour_top":
        colour_top(args[0], *(int(v) for v in args[1:8]))
    else:
        sys.exit(f"unknown command {cmd}")


if __name__ == "__main__":
    main()
