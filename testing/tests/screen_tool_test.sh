#!/usr/bin/env bash
# The window tests' screen tool against the Python readers it stands in for:
# its shots are PNGs those readers take, and its diff counts what menu_shot.py's
# diff counts, for rectangles inside, across and outside the picture. A PNG of
# another kind (filtered rows, a broken stream) is refused with status 2, which
# sends the window tests to the Python diff.
set -euo pipefail
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
window_dir="$here/../../ui/tests/window"
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL (screen tool): $1"; exit 1; }

# A shot of a display of our own, read back by the scripts' PNG reader.
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 320x200x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
DISPLAY=":$(cat "$work/display")" "$tool" shot "$work/screen.png" || fail "no shot"
size=$("$python" - "$window_dir" "$work/screen.png" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import menu_shot
png = menu_shot.unfiltered_png(sys.argv[2])
print("unreadable" if png is None else f"{png[0]}x{png[1]}")
PY
)
[ "$size" = "320x200" ] || fail "the shot reads as $size, not 320x200"

# Two pictures that differ in known places: a block of strong changes, a few
# pixels changed by less than the threshold, one changed pixel at a corner.
"$python" - "$work" <<'PY'
import struct, sys, zlib
def sub(row):
    # PNG filter type 1: each byte less the byte of the pixel to its left.
    return b"\1" + bytes((row[i] - (row[i - 3] if i >= 3 else 0)) % 256 for i in range(len(row)))
def png(name, pixel, filtered=(), w=120, h=80, pieces=1, cut=False):
    lines = [b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h)]
    rows = b"".join(sub(line) if y in filtered else b"\0" + line for y, line in enumerate(lines))
    packed = zlib.compress(rows, 6)
    packed = packed[:len(packed) // 2] if cut else packed
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    step = -(-len(packed) // pieces)
    with open(f"{sys.argv[1]}/{name}", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + b"".join(chunk(b"IDAT", packed[i:i + step]) for i in range(0, len(packed), step))
                + chunk(b"IEND", b""))
base = lambda x, y: ((x * 7) % 256, (y * 5) % 256, 90)
def changed(x, y):
    r, g, b = base(x, y)
    if 30 <= x < 50 and 20 <= y < 35:
        return (255 - r, g, b)         # strong change
    if 70 <= x < 75 and y == 60:
        return (r, g, min(b + 8, 255)) # at the threshold: unchanged
    if x == 119 and y == 79:
        return (r, 255 - g, b)         # the last pixel
    return (r, g, b)
png("a.png", base)
png("b.png", changed)
png("filtered.png", base, filtered=range(80))
png("split.png", changed, pieces=7)       # one stream over several IDAT chunks
png("small.png", changed, w=60, h=40)     # the block, not the corner pixel
png("late_filter.png", base, filtered=[50])
png("cut.png", base, cut=True)            # the stream ends halfway
PY

while read -r rect; do
  # shellcheck disable=SC2086
  ours=$("$tool" diff "$work/a.png" "$work/b.png" $rect) || fail "diff failed for $rect"
  # shellcheck disable=SC2086
  theirs=$("$python" "$window_dir/menu_shot.py" diff "$work/a.png" "$work/b.png" $rect)
  [ "$ours" = "$theirs" ] || fail "rectangle $rect: '$ours', the Python diff '$theirs'"
done <<'RECTS'
0 0 120 80
30 20 20 15
40 25 100 100
60 50 30 20
100 70 40 40
200 200 10 10
RECTS
[ "$("$tool" diff "$work/a.png" "$work/b.png" 0 0 120 80)" = "301 39 27" ] ||
  fail "the whole picture: $("$tool" diff "$work/a.png" "$work/b.png" 0 0 120 80), not 301 39 27"

# Counted where both pictures have pixels, whatever their sizes and however
# their streams are cut into chunks; the centre is in screen coordinates even
# for a rectangle that starts off the picture (where menu_shot.py's is not).
while read -r a b rect expected; do
  # shellcheck disable=SC2086
  ours=$("$tool" diff "$work/$a" "$work/$b" ${rect//,/ }) || fail "diff failed: $a $b $rect"
  [ "$ours" = "$expected" ] || fail "$a $b, rectangle $rect: '$ours', not '$expected'"
done <<'CASES'
a.png split.png 0,0,120,80 301 39 27
a.png small.png 0,0,120,80 300 39 27
small.png a.png 0,0,120,80 300 39 27
a.png b.png -10,-10,50,50 150 34 27
CASES

# Rows with a PNG filter: refused, so the caller falls back.
set +e
"$tool" diff "$work/filtered.png" "$work/b.png" 0 0 10 10 >/dev/null 2>&1
status=$?
set -e
[ "$status" = 2 ] || fail "a filtered PNG gave status $status, not 2"
# So is one filtered row well down the rectangle, or a stream cut short
# within it (the rectangle stops short of the last row).
for bad in late_filter.png cut.png; do
  set +e
  "$tool" diff "$work/$bad" "$work/b.png" 0 0 120 60 >/dev/null 2>&1
  status=$?
  set -e
  [ "$status" = 2 ] || fail "$bad gave status $status, not 2"
done
echo "screen tool: ok"
