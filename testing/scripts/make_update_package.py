#!/usr/bin/env python3
"""Makes an update package (a tar, plain or xz) for the updater's tests, from a
JSON list of entries on standard input:

  make_update_package.py OUT [--xz] < entries.json

Each entry: {"name": ..., "type": "file" | "dir" | "symlink" | "hardlink" |
"chardev" | "fifo", "mode": 493, "data": "text", "random_bytes": N, "target": "..."}
(random_bytes: a file of N incompressible bytes). Names are
written exactly as given ("../x" and "/abs" included), which tar itself would
refuse to make: the tests need such packages to see them refused.
"""
import io
import json
import sys
import tarfile


class LimitedReader:
    def __init__(self, f, n):
        self.f, self.left = f, n

    def read(self, n=-1):
        n = self.left if n < 0 else min(n, self.left)
        self.left -= n
        return self.f.read(n)


def main():
    out = sys.argv[1]
    xz = "--xz" in sys.argv[2:]
    entries = json.load(sys.stdin)
    with tarfile.open(out, "w:xz" if xz else "w", format=tarfile.PAX_FORMAT) as tar:
        for e in entries:
            info = tarfile.TarInfo(e["name"])
            info.mode = e.get("mode", 0o644)
            info.mtime = 1700000000
            kind = e.get("type", "file")
            data = e.get("data", "").encode()
            if kind == "file" and "random_bytes" in e:
                info.size = e["random_bytes"]
                with open("/dev/urandom", "rb") as noise:
                    tar.addfile(info, LimitedReader(noise, info.size))
                continue
            if kind == "file":
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
                continue
            info.type = {"dir": tarfile.DIRTYPE, "symlink": tarfile.SYMTYPE,
                         "hardlink": tarfile.LNKTYPE, "chardev": tarfile.CHRTYPE,
                         "fifo": tarfile.FIFOTYPE}[kind]
            if kind == "dir":
                info.mode = e.get("mode", 0o755)
            info.linkname = e.get("target", "")
            if kind == "chardev":
                info.devmajor, info.devminor = 1, 3
            tar.addfile(info)


if __name__ == "__main__":
    main()
