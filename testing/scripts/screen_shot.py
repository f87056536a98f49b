#!/usr/bin/env python3
"""Writes the X display's whole screen (DISPLAY) as a PNG: screen_shot.py FILE

The window tests take a screenshot at every step of every wait, so the shot
must be cheap: the screen is read with one XGetImage through libX11 and
written as 8-bit RGB rows without a PNG filter (filter type 0) at a low zlib
level. Such a file is an ordinary PNG for every viewer and tool, and the
measurement scripts read its rows back without ImageMagick (menu_shot.py's
pixels). ImageMagick's `import` does the same job at several times the CPU.
"""
import ctypes
import ctypes.util
import os
import struct
import sys
import zlib

ZPIXMAP = 2
ALL_PLANES = 0xFFFFFFFFFFFFFFFF


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as bits_per_pixel.
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


def grab():
    """The screen's size and its RGB bytes, row by row."""
    name = ctypes.util.find_library("X11") or "libX11.so.6"
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("screen_shot: cannot open the display")
    width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, width, height,
                          ALL_PLANES, ZPIXMAP)
    if not image:
        sys.exit("screen_shot: XGetImage failed")
    im = image.contents
    if im.bits_per_pixel != 32 or im.byte_order != 0:
        sys.exit(f"screen_shot: {im.bits_per_pixel}-bit pixels in byte order {im.byte_order}")
    raw = ctypes.string_at(im.data, im.bytes_per_line * height)
    # Rows of B, G, R, X bytes (32-bit pixels, least significant byte first).
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = raw[y * im.bytes_per_line:y * im.bytes_per_line + width * 4]
        out = y * width * 3
        rgb[out:out + width * 3:3] = row[2::4]
        rgb[out + 1:out + width * 3:3] = row[1::4]
        rgb[out + 2:out + width * 3:3] = row[0::4]
    return width, height, bytes(rgb)


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    stride = width * 3
    rows = b"".join(b"\0" + rgb[y * stride:(y + 1) * stride] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))


def main():
    width, height, rgb = grab()
    data = png(width, height, rgb)
    with open(sys.argv[1] + ".part", "wb") as f:
        f.write(data)
    # A reader never sees half a file.
    os.replace(sys.argv[1] + ".part", sys.argv[1])


if __name__ == "__main__":
    main()
