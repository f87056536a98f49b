#!/usr/bin/env bash
# Small text keeps the face's own letter spacing. The probe draws words a
# letter at a time in a real window under Xvfb, with the interface's fonts, at
# every size below the body text's that the interface draws; on the screenshot
# each letter's ink is found, and the distance between two neighbouring
# letters is compared with the face's own layout at that size. A gap may come
# out at most a pixel wider than the face's: glyph advances rounded to whole
# pixels at one size and scaled to another opened gaps of a pixel and more
# inside words ("Ou tput", "Qu illet" at the status line's size).
#   text_spacing_window_test.sh <text spacing probe>
set -euo pipefail
probe=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init text_spacing
wt_start_xvfb
wt_seed_config "$work/config"
wt_start_app "$probe" "$work/layout"
wt_wait_window
[ -s "$work/layout" ] || fail "the probe wrote no layout"

# Every row of every word drawn: the measure reads them all.
measured() {
  python3 "$here/text_shot.py" spacing "$work/shot.png" "$work/layout" "$win_x" "$win_y" \
    >"$work/spacing"
}
wt_poll measured || { cat "$work/spacing"; fail "the probe's words were not all drawn"; }
cp "$work/shot.png" "$work/words.png"
cat "$work/spacing"
read -r _ worst where <<<"$(grep '^worst ' "$work/spacing")"
awk -v w="$worst" 'BEGIN { exit !(w <= 1.0) }' ||
  fail "a gap inside a word is $worst px wider than the face lays it out ($where)"
wt_stop_app
echo "text spacing window test passed"
