#!/usr/bin/env python3
"""Reads the manifest of a saved .quillet project for the window tests.

  project_manifest.py clips FILE      "rate R" then one line per clip:
                                      "clip TRACK INDEX START LENGTH NAME"
  project_manifest.py tracks FILE     one line per track: "track INDEX NAME"
  project_manifest.py markers FILE    one line per marker: "marker FRAME NAME"
  project_manifest.py automation FILE one line per point: "point TRACK FRAME GAIN_DB"

The file starts with "QUILLET1", the manifest's length as a little-endian
64-bit number, then the manifest (JSON).
"""
import json
import struct
import sys


def manifest(path):
    with open(path, "rb") as f:
        head = f.read(16)
        if head[:8] != b"QUILLET1":
            sys.exit(f"{path}: not a project file")
        (length,) = struct.unpack("<Q", head[8:16])
        return json.loads(f.read(length).decode("utf-8"))


def main():
    what, path = sys.argv[1], sys.argv[2]
    m = manifest(path)
    if what == "clips":
        print("rate", m["sample_rate"])
        for t, track in enumerate(m["tracks"]):
            for i, clip in enumerate(track["clips"]):
                print("clip", t, i, clip["timeline_start"], clip["length"], clip["name"])
    elif what == "tracks":
        for t, track in enumerate(m["tracks"]):
            print("track", t, track["name"])
    elif what == "markers":
        for marker in m.get("markers", []):
            print("marker", marker["frame"], marker["name"])
    elif what == "automation":
        for t, track in enumerate(m["tracks"]):
            for point in track.get("volume_automation", []):
                print("point", t, point["frame"], point["gain_db"])
    else:
        sys.exit(f"unknown listing {what}")


if __name__ == "__main__":
    main()
