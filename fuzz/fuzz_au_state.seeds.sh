#!/usr/bin/env bash
# Seed corpus for fuzz_au_state: plug-in state documents as binary and XML
# property lists, raw and as base64 text (flat and wrapped at 76 characters).
set -euo pipefail
out=$1
python3 - "$out" <<'PY'
import base64, os, plistlib, sys
out = sys.argv[1]
docs = [
    {"plugin": "http://plugin.org.uk/swh-plugins/amp",
     "controls": [{"symbol": "gain", "value": -6.0}], "properties": []},
    {"plugin": "urn:quillet:test:probe",
     "controls": [{"symbol": "gain", "value": 1.0}, {"symbol": "capture", "value": 0.0}],
     "properties": [{"key": "urn:quillet:test:probe#peak",
                     "type": "http://lv2plug.in/ns/ext/atom#Float", "flags": 3,
                     "value": b"\x00\x00\x80\x3e"}]},
    {"plugin": "urn:x", "controls": [{"symbol": "steps", "value": -3}]},
    ["not", "a", "dictionary"],
]
n = 0
def write(data):
    global n
    with open(os.path.join(out, f"seed{n:02d}"), "wb") as f:
        f.write(data)
    n += 1
for doc in docs:
    for fmt in (plistlib.FMT_BINARY, plistlib.FMT_XML):
        raw = plistlib.dumps(doc, fmt=fmt)
        write(raw)
        text = base64.b64encode(raw)
        write(text)
        write(b"\r\n".join(text[i:i + 76] for i in range(0, len(text), 76)))
write(b"AB=C")
write(b"TQ==TWFu")
PY
