#!/usr/bin/env python3
"""Runs a program with its standard error a pipe that is not read.

  stderr_pipe.py gone <reading> <log> -- <program> [args...]
      A reader copies the pipe to <log> while the file <reading> exists; once
      it is removed, the reader closes its end and exits, and <reading>.gone
      tells that the pipe has no reader left.
  stderr_pipe.py full <log> -- <program> [args...]
      The pipe is full before the program starts and is never read while it
      runs; what it holds is copied to <log> once the program has ended.

SIGPIPE and SIGHUP are at their defaults in the program, as a session's
programs have them (Python itself starts with SIGPIPE ignored).
"""
import os
import signal
import sys
import time

mode = sys.argv[1]
split = sys.argv.index("--")
options, program = sys.argv[2:split], sys.argv[split + 1:]
read_end, write_end = os.pipe()
parent = os.getpid()

if os.fork() == 0:
    os.close(write_end)
    if mode == "gone":
        reading, log = options
        with open(log, "ab", buffering=0) as out:
            while os.path.exists(reading):
                os.set_blocking(read_end, False)
                try:
                    data = os.read(read_end, 65536)
                    if not data:
                        break
                    out.write(data)
                except BlockingIOError:
                    time.sleep(0.05)
        os.close(read_end)
        open(reading + ".gone", "w").close()
    else:
        (log,) = options
        while os.getppid() == parent:
            time.sleep(0.5)
        os.set_blocking(read_end, False)
        with open(log, "ab", buffering=0) as out:
            out.write(b"--- the full pipe, read after the program ended:\n")
            try:
                while data := os.read(read_end, 65536):
                    out.write(data)
            except BlockingIOError:
                pass
    os._exit(0)

os.close(read_end)
if mode == "full":
    os.set_blocking(write_end, False)
    for size in (4096, 1):
        try:
            while True:
                os.write(write_end, b"x" * size)
        except BlockingIOError:
            pass
    os.set_blocking(write_end, True)
os.dup2(write_end, 2)
os.close(write_end)
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
signal.signal(signal.SIGHUP, signal.SIG_DFL)
os.execvp(program[0], program)
