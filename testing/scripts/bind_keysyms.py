#!/usr/bin/env python3
"""Gives characters a key of their own on the X display of $DISPLAY.

  bind_keysyms.py CHARACTERS

Each character gets a keycode the keymap leaves unused, so `xdotool type`
presses that key instead of remapping a scratch key for every keystroke. Its
remapping races with the program under test: a busy program that reads the
key after xdotool mapped the scratch key back sees no character at all. Bind
before the program starts, and it reads the keymap with the characters in.
"""
import ctypes
import ctypes.util
import sys


def main():
    chars = sys.argv[1]
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    low, high = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    per = ctypes.c_int()
    count = high.value - low.value + 1
    mapping = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
    unused = [low.value + k for k in range(count)
              if all(mapping[k * per.value + i] == 0 for i in range(per.value))]
    x11.XFree(mapping)
    # The highest unused keycodes: far from every key a test presses by name.
    unused.reverse()
    if len(unused) < len(chars):
        sys.exit(f"only {len(unused)} unused keycodes for {len(chars)} characters")
    for keycode, char in zip(unused, chars):
        # Unicode keysyms are the code point with 0x01000000 added.
        syms = (ctypes.c_ulong * 1)(0x01000000 + ord(char))
        x11.XChangeKeyboardMapping(display, keycode, 1, syms, 1)
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


if __name__ == "__main__":
    main()
