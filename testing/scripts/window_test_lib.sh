# Sourced by the window tests: the real program under an Xvfb display of its
# own, driven with xdotool, looked at with screenshots.
#
#   source "$QUILLET_SOURCE_DIR/testing/scripts/window_test_lib.sh"
#   wt_init <name> [tools...]      work folder $work, clean-up trap, tool check
#   wt_start_xvfb                  a display of its own (DISPLAY exported)
#   wt_bind_chars <chars>          keys of their own for characters xdotool types
#   wt_seed_config <dir> [lang]    preference files: language, tour seen
#   wt_install_program <build> <root>   the tree `cmake --install` lays out
#   wt_probe_layout <probe> [args] where a headless frame puts things; pos reads it
#   wt_zenity_answer / wt_zenity_stand_in   the file dialog stand-in on PATH
#   wt_start_app <quillet> [args]  the program, its log in $work/app.log
#   wt_wait_window                 sets win_id win_x win_y win_w win_h
#   wt_shot <name>                 $work/<name>.png of the whole screen
#   wt_point_and_click <x> <y>     a click a widget sees
#   wt_wait_log <text> [tries]     waits for a fixed text in the log
#   wt_menu_titles / wt_open_menu / wt_menu_items   the menu row
#   wt_pick_row <title> <row>      an item by its row, disabled items counted
#   wt_stop_app                    SIGTERM, and status 0 expected
#   fail <message>                 the log tail, the last screenshot kept
#
# Every wait is generous: CI machines are small and busy. POLLS (default 120)
# bounds the screenshot loops, each step half a second.

wt_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
wt_window_dir="$wt_lib_dir/../../ui/tests/window"

work=""
xvfb_pid=""
app_pid=""
wt_name=""
win_x=0 win_y=0 win_w=0 win_h=0 win_id=""

wt_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${KEEP_WORK:-}" ] && [ -n "$work" ] && cp -r "$work" "/tmp/quillet_${wt_name}_work"
  [ -n "$work" ] && rm -rf "$work"
}

# wt_init NAME [TOOLS...]: checks the tools (Xvfb, xdotool, import and python3
# always), makes the work folder and sets the clean-up trap.
wt_init() {
  wt_name=$1
  shift
  local tool
  for tool in Xvfb xdotool import convert python3 "$@"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
  done
  work=$(mktemp -d)
  trap wt_cleanup EXIT
}

fail() {
  echo "FAIL ($wt_name): $1"
  [ -f "$work/app.log" ] && tail -n 30 "$work/app.log"
  [ -f "$work/dialog.log" ] && { echo "dialog calls:"; cat "$work/dialog.log"; }
  if [ -f "$work/shot.png" ]; then
    cp "$work/shot.png" "${TMPDIR:-/tmp}/quillet_${wt_name}_fail.png" &&
      echo "last screenshot: ${TMPDIR:-/tmp}/quillet_${wt_name}_fail.png"
  fi
  exit 1
}

# Xvfb picks a free display itself and writes its number to fd 3. -noreset
# keeps the server's state (a keymap a test set) when the program reconnects.
wt_start_xvfb() {
  Xvfb -displayfd 3 -noreset -screen 0 "${WT_SCREEN:-1600x1000x24}" -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local _
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

# wt_bind_chars CHARS: gives characters outside the keymap (emoji, East Asian
# scripts) keys of their own on the display, before the program starts, so
# `xdotool type` needs no scratch key remapped under a busy program's feet.
wt_bind_chars() {
  python3 "$wt_lib_dir/bind_keysyms.py" "$1" || fail "could not bind keys for '$1'"
}

# wt_seed_config DIR [LANG]: a configuration folder where the first run and the
# tour are over.
wt_seed_config() {
  mkdir -p "$1/quillet"
  printf '%s' "${2:-en}" >"$1/quillet/language.txt"
  printf '1' >"$1/quillet/tour_seen_v1.txt"
}

# wt_install_program BUILD ROOT: the program's installed tree, as
# `cmake --install` lays it out from the build folder BUILD into ROOT.
wt_install_program() {
  cmake --install "$1" --prefix "$2" >>"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(tail -n 5 "$work/install.log")"
}

# wt_probe_layout PROBE [ARGS...]: runs a layout probe (a headless frame of the
# same size as the window, with a configuration of its own) and adds what it
# prints to $work/layout; `pos KEY FIELD` reads one figure back.
wt_probe_layout() {
  local probe=$1
  shift
  [ -d "$work/probe/quillet" ] || wt_seed_config "$work/probe"
  XDG_CONFIG_HOME="$work/probe" ASAN_OPTIONS="detect_leaks=0" SDL_VIDEODRIVER=dummy \
    QUILLET_UPDATE_URL=http://127.0.0.1:9/quillet/latest.json \
    "$probe" "$@" >>"$work/layout" 2>"$work/probe.log" ||
    { cat "$work/probe.log"; fail "the layout probe $(basename "$probe") $* failed"; }
}
pos() { awk -v k="$1" -v i="$2" '$1==k {print $i}' "$work/layout"; }

# The stand-in for the desktop's file dialog tool, first on PATH for the
# program: it logs its arguments one per line in $work/dialog.log and prints
# what wt_zenity_answer last set (and exits 1, "cancelled", for an answer of
# "--cancel").
wt_zenity_stand_in() {
  mkdir -p "$work/bin"
  : >"$work/answer"
  cat >"$work/bin/zenity" <<EOF
#!/bin/sh
{ echo "--- call"; for a in "\$@"; do echo "\$a"; done; } >>"$work/dialog.log"
answer=\$(cat "$work/answer")
[ "\$answer" = "--cancel" ] && exit 1
sep=\$(printf '%s\n' "\$@" | sed -n 's/^--separator=//p')
[ -n "\$sep" ] && answer=\$(printf '%s' "\$answer" | tr '\n' "\$sep")
printf '%s\n' "\$answer"
EOF
  chmod +x "$work/bin/zenity"
}
# wt_zenity_answer PATH...: the next dialogs answer these paths (several for a
# multiple choice, joined with the separator the program asks for).
wt_zenity_answer() { printf '%s\n' "$@" >"$work/answer"; }

# wt_start_app QUILLET [ARGS...]: the program with the work folder's stand-ins
# first on PATH and XDG_CONFIG_HOME at $work/config (seed it first). Mesa's
# software rasteriser keeps allocations until exit, so leak checks are off.
wt_start_app() {
  local quillet=$1
  shift
  : >"$work/app.log"
  PATH="$work/bin:$PATH" XDG_CONFIG_HOME="${WT_CONFIG:-$work/config}" \
    QUILLET_UPDATE_URL="${QUILLET_UPDATE_URL:-http://127.0.0.1:9/quillet/latest.json}" \
    ASAN_OPTIONS="${WT_ASAN_OPTIONS:-detect_leaks=0}" LIBGL_ALWAYS_SOFTWARE=1 \
    "$quillet" "$@" >>"$work/app.log" 2>&1 &
  app_pid=$!
}

# Waits for the program's window and reads its position and size.
wt_wait_window() {
  local geo
  win_id=$(timeout 90 xdotool search --sync --onlyvisible --name '^Quillet' | head -n1) ||
    fail "no window within 90 s"
  geo=$(xdotool getwindowgeometry "$win_id")
  win_x=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1/p' <<<"$geo")
  win_y=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\2/p' <<<"$geo")
  win_w=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p' <<<"$geo")
  win_h=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p' <<<"$geo")
}

wt_shot() { import -window root "$work/$1.png"; }

# A widget reacts to a click once a frame has seen the pointer over it: move,
# nudge (a second frame), then click.
wt_point_and_click() {
  xdotool mousemove "$1" "$2"
  sleep 0.4
  xdotool mousemove_relative 1 0
  sleep 0.6
  xdotool click "${3:-1}"
}

# wt_wait_log TEXT [TRIES]: waits (a quarter second a try) for a fixed text in
# the program's log; false when it never came.
wt_wait_log() {
  local _
  for _ in $(seq "${2:-240}"); do
    grep -qF -- "$1" "$work/app.log" && return 0
    sleep 0.25
  done
  return 1
}

# The menu row: the x of every title (wt_menu_titles sets the array
# menu_titles), opening one by its index, and the y of the items of the open
# menu (wt_menu_items sets menu_items).
menu_titles=()
menu_items=()
wt_menu_titles() {
  local _
  menu_titles=()
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    read -r -a menu_titles <<<"$(python3 "$wt_window_dir/menu_shot.py" titles "$work/shot.png" \
      "$win_x" "$win_y" "$win_w")"
    [ "${#menu_titles[@]}" -ge 8 ] && return 0
    sleep 0.5
  done
  fail "expected 8 menu titles, found ${#menu_titles[@]}"
}
wt_menu_items() {
  local title_x=$1 changed _
  menu_items=()
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    # Only an open menu counts: under the title the screen must have changed
    # since before the click (rows of the window itself look like items).
    if [ -f "$work/menu_before.png" ]; then
      read -r changed _ _ <<<"$(python3 "$wt_window_dir/menu_shot.py" diff "$work/menu_before.png" \
        "$work/shot.png" "$title_x" $((win_y + 30)) 120 60)"
      if [ "$changed" -lt 300 ]; then
        sleep 0.5
        continue
      fi
    fi
    read -r -a menu_items <<<"$(python3 "$wt_window_dir/menu_shot.py" items "$work/shot.png" \
      "$win_x" "$win_y" "$title_x")"
    [ "${#menu_items[@]}" -gt 1 ] && return 0
    sleep 0.5
  done
  return 1
}
# wt_open_menu INDEX: clicks the INDEXth title of the menu row and waits for its
# items (menu_items); tries again up to three times when a busy machine
# dropped the click.
wt_open_menu() {
  local title_x=${menu_titles[$1]} attempt
  for attempt in 1 2 3; do
    xdotool mousemove "$title_x" $((win_y + 12))
    sleep 0.3
    wt_shot menu_before
    xdotool click 1
    POLLS=${MENU_POLLS:-40} wt_menu_items "$title_x" && return 0
    echo "menu $1 did not open (attempt $attempt)"
  done
  fail "menu $1 did not open"
}
# wt_pick_item TITLE_INDEX ITEM_INDEX: opens a menu and clicks one of its items.
wt_pick_item() {
  wt_open_menu "$1"
  xdotool mousemove $((menu_titles[$1] + 20)) "${menu_items[$2]}"
  sleep 0.3
  xdotool click 1
}

# wt_pick_row TITLE_INDEX ROW: opens a menu and clicks its ROWth item, counting
# every item, disabled ones included (a long menu whose items change state
# with the project keeps its rows where they are).
wt_pick_row() {
  local rows=() _
  wt_open_menu "$1"
  for _ in $(seq 20); do
    wt_shot shot
    read -r -a rows <<<"$(python3 "$wt_window_dir/menu_shot.py" rows "$work/shot.png" \
      "$win_x" "$win_y" "${menu_titles[$1]}")"
    [ "${#rows[@]}" -gt "$2" ] && break
    sleep 0.3
  done
  [ "${#rows[@]}" -gt "$2" ] || fail "menu $1 shows ${#rows[@]} rows, not $(($2 + 1)) or more"
  xdotool mousemove $((menu_titles[$1] + 20)) "${rows[$2]}"
  sleep 0.3
  xdotool click 1
}

# wt_pick_item_for_dialog TITLE_INDEX ITEM_INDEX: picks a menu item that calls
# the file dialog tool, and returns once the stand-in was called. A busy machine
# can drop a click between frames (the menu stays shut, or closes without
# running its item), so a pick that shows no dialog within 30 s is tried again,
# up to three times.
wt_pick_item_for_dialog() {
  local attempt start
  : >"$work/dialog.log"
  for attempt in 1 2 3; do
    wt_pick_item "$1" "$2"
    start=$SECONDS
    while [ $((SECONDS - start)) -lt 30 ]; do
      [ -s "$work/dialog.log" ] && return 0
      sleep 0.25
    done
    echo "menu $1 item $2: no dialog after attempt $attempt"
    xdotool key Escape
    sleep 1
  done
  fail "menu $1 item $2 never opened its dialog"
}

# Ends the program with SIGTERM and expects exit status 0.
wt_stop_app() {
  kill -TERM "$app_pid"
  local status=0
  wait "$app_pid" || status=$?
  app_pid=""
  [ "$status" = 0 ] || fail "exit status $status after SIGTERM"
}
