#!/usr/bin/env bash
# The real program under its own Xvfb display, light theme: Generate > Tone…
# opens its dialog with a shadow under it (the window below is darker there
# than before the dialog opened), and in the dialog's row of wave choices only
# the chosen one is highlighted: Sine as it opens, then Square and then Saw
# when the pointer picks them, each time with the choices after it plain and
# their text lighter than the chosen one's.
#   choice_row_window_test.sh <quillet executable> <layout probe>
# Every step waits for what it measures, with generous time-outs: CI machines
# are small and busy.
set -euo pipefail
quillet=$1
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init choice_row
shot() { python3 "$here/dialog_shot.py" "$@"; }
measure() { python3 "$here/menu_shot.py" "$@"; }

wt_probe_layout "$probe" 1400 860
for i in 0 1 2 3; do
  read -r -a rect <<<"$(awk -v k="wave_$i" '$1==k {print $2, $3, $4, $5}' "$work/layout")"
  [ "${#rect[@]}" = 4 ] || fail "the probe did not place wave choice $i"
  wave_x[$i]=${rect[0]} wave_y[$i]=${rect[1]} wave_w[$i]=${rect[2]} wave_h[$i]=${rect[3]}
done

wt_start_xvfb
wt_seed_config "$work/config"
printf 'light' >"$work/config/quillet/theme.txt"
wt_start_app "$quillet"
wt_wait_window
x=$win_x y=$win_y w=$win_w h=$win_h
[ "$w" = 1400 ] && [ "$h" = 860 ] || fail "window is ${w}x${h}, not the probe's 1400x860"

# choices: the share of tinted pixels and the darkest pixel of each choice.
tinted=() darkest=()
choices() {
  local i t d
  tinted=() darkest=()
  for i in 0 1 2 3; do
    read -r t d <<<"$(shot choice "$work/shot.png" $((x + wave_x[i])) $((y + wave_y[i])) \
      "${wave_w[$i]}" "${wave_h[$i]}")"
    tinted[$i]=$t darkest[$i]=$d
  done
}
# wait_chosen N: polls until choice N is highlighted, then expects it alone to
# be (each other choice has next to no tinted pixels) and its text darker.
wait_chosen() {
  local n=$1 _ i
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    choices
    [ "${tinted[$n]}" -gt 50 ] && break
    sleep 0.5
  done
  echo "choice $n: tinted ${tinted[*]}, darkest ${darkest[*]}"
  [ "${tinted[$n]}" -gt 50 ] || fail "wave choice $n is not highlighted (${tinted[*]})"
  for i in 0 1 2 3; do
    [ "$i" = "$n" ] && continue
    [ "${tinted[$i]}" -lt 5 ] || fail "wave choice $i looks chosen too after picking $n (${tinted[*]})"
    [ "${darkest[$i]}" -ge $((darkest[n] + 25)) ] ||
      fail "the text of choice $i is as dark as the chosen one's (${darkest[*]})"
  done
  cp "$work/shot.png" "$work/chosen_$n.png"
}

# 1. Generate > Tone… opens the dialog in the middle of the window; the window
#    under its lower edge is darker than before: the dialog's shadow.
wt_menu_titles
cp "$work/shot.png" "$work/before.png"
cx=$((x + w / 2)) cy=$((y + h / 2))
wt_pick_item 4 0
opened=0
for _ in $(seq 120); do
  wt_shot shot
  read -r changed _ _ <<<"$(measure diff "$work/before.png" "$work/shot.png" $((cx - 200)) \
    $((cy - 120)) 400 240)"
  [ "$changed" -gt 1500 ] && { opened=1; break; }
  sleep 0.5
done
[ "$opened" = 1 ] || fail "Generate > Tone… opened no dialog"

# 2. As it opens, Sine alone is chosen.
wait_chosen 0
# The dialog's lower edge: the first row under its choices, going down, where
# the before and after shots agree again, less the shadow's soft end.
read -r _ box_top _ box_bottom _ <<<"$(shot popup "$work/before.png" "$work/shot.png" \
  $((cx - 300)) $((cy - 250)) 600 500)"
[ "$box_bottom" -gt 0 ] || fail "the dialog's box was not found"
under_before=$(shot brightness "$work/before.png" $((cx - 100)) $((box_bottom + 1)) 200 6)
under_after=$(shot brightness "$work/shot.png" $((cx - 100)) $((box_bottom + 1)) 200 6)
echo "under the dialog (rows $((box_bottom + 1))..$((box_bottom + 6))): $under_before before, $under_after after"
python3 -c "import sys; sys.exit(0 if $under_after < $under_before - 2 else 1)" ||
  fail "no shadow under the dialog ($under_before before, $under_after after)"

# 3. Square, then Saw, picked by the pointer.
wt_point_and_click $((x + wave_x[1] + wave_w[1] / 2)) $((y + wave_y[1] + wave_h[1] / 2))
wait_chosen 1
wt_point_and_click $((x + wave_x[2] + wave_w[2] / 2)) $((y + wave_y[2] + wave_h[2] / 2))
wait_chosen 2

wt_stop_app
echo "choice row window test passed"
