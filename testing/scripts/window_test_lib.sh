# Sourced by the window tests: the real program under an Xvfb display of its
# own, driven with xdotool, looked at with screenshots.
#
#   source "$QUILLET_SOURCE_DIR/testing/scripts/window_test_lib.sh"
#   wt_init <name> [tools...]      work folder $work, a sound server of the test's
#                                  own (PULSE_SERVER), clean-up trap, tool check
#   wt_start_xvfb                  a display of its own (DISPLAY exported)
#   wt_bind_chars <chars>          keys of their own for characters xdotool types
#   wt_seed_config <dir> [lang]    preference files: language, tour seen
#   wt_install_program <build> <root>   the tree `cmake --install` lays out
#   wt_probe_layout <probe> [args] where a headless frame puts things; pos reads it
#   wt_zenity_answer / wt_zenity_stand_in   the file dialog stand-in on PATH
#   wt_start_app <quillet> [args]  the program, its log in $work/app.log
#   wt_wait_window                 sets win_id win_x win_y win_w win_h
#   wt_shot <name>                 $work/<name>.png of the whole screen
#   wt_diff <a> <b> <x y w h>      "count cx cy" of the changed pixels between two shots
#   wt_poll <check> [args]         screenshots ($work/shot.png) until check passes
#   wt_until <message> <check> [args]   the same, or fail with the message
#   wt_wait_still <x> <y> <w> <h>  screenshots until a rectangle stops changing
#   wt_rest <name> <x y w h>       that rectangle at rest, kept as $work/<name>.png
#   wt_changed <name> <x y w h> [min]   until it differs from <name>, then rests
#   wt_wait_size <file> <bytes>    waits until a capture holds that many bytes
#   wt_point_and_click <x> <y>     a click a widget sees
#   wt_wait_log <text> [tries]     waits for a fixed text in the log
#   wt_menu_titles / wt_open_menu / wt_menu_items / wt_close_menu   the menu row
#   wt_pick_row <title> <row>      an item by its row, disabled items counted
#   wt_stop_app                    SIGTERM, and status 0 expected
#   fail <message>                 the log tail, the last screenshot kept
#
# Every wait is generous and bound to an event: CI machines are small and busy.
# POLLS (default 120) bounds the screenshot loops, each step half a second.
#
# Side by side with other tests. Every window test runs beside the rest of the
# suite, so nothing it uses may be shared:
#  - its display comes from wt_start_xvfb (Xvfb picks a free number);
#  - its sound server comes from wt_init: a private PulseAudio daemon with the
#    test devices of testing/scripts/pulse_server.sh (q_out48 the default sink,
#    q_mic the default source, q_out44, q_quad ...), PULSE_SERVER exported for
#    the program, pactl and parec; stopped by its process id at the end (and
#    leaving by itself after five minutes without a client, should the test
#    be killed). Never start the program against another server, and never
#    record a monitor of a server the test did not start;
#  - its files live under $work, its ports come from the loopback helpers.
# Such a test needs no RUN_SERIAL: after its add_test, name it in
# quillet_window_tests(...) (cmake/QuilletWindowTest.cmake), which gives it the
# labels `ui;window`, a generous TIMEOUT and a slot of the `display` resource
# that scripts/test shares out.
#
# Stale pictures. A screenshot shows whatever frame the program last drew, which
# under load can be older than the state a step just reached. Every figure a
# test compares is read from a screenshot that was polled until it shows the
# state being measured: the "before" as much as the "after". A log line is
# written before the frame that shows it, so after wt_wait_log poll the screen
# for the change too. A fixed sleep only paces input (a frame must see the
# pointer before a click); it never stands in for something happening.

wt_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

wt_window_dir="$wt_lib_dir/../../ui/tests/window"

work=""
xvfb_pid=""
app_pid=""
wt_name=""
win_x=0 win_y=0 win_w=0 win_h=0 win_id=""

wt_pulse_pid=""
wt_pulse_dir=""

wt_cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$wt_pulse_pid" ] && kill "$wt_pulse_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "$wt_pulse_dir" ] && rm -rf "$wt_pulse_dir"
  if [ -n "${KEEP_WORK:-}" ] && [ -n "$work" ]; then
    rm -rf "/tmp/quillet_${wt_name}_work"
    cp -r "$work" "/tmp/quillet_${wt_name}_work"
  fi
  [ -n "$work" ] && rm -rf "$work"
}

# The test's own sound server (see the header), started by wt_init. Its folder
# lies outside $work, which KEEP_WORK copies (a socket does not copy).
wt_start_sound_server() {
  command -v pulseaudio >/dev/null && command -v pactl >/dev/null ||
    { echo "missing tool: pulseaudio or pactl"; exit 1; }
  wt_pulse_dir=$(mktemp -d)
  # The subshell becomes the daemon: its id is the daemon's.
  (
    source "$wt_lib_dir/pulse_server.sh"
    pulse_daemon_exec "$wt_pulse_dir" 300
  ) </dev/null >/dev/null 2>&1 &
  wt_pulse_pid=$!
  export PULSE_SERVER="unix:$wt_pulse_dir/pulse.sock"
  local _
  for _ in $(seq 400); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$wt_pulse_pid" 2>/dev/null || break
    sleep 0.05
  done
  pactl info >/dev/null 2>&1 || {
    echo "the test's sound server did not start:"
    cat "$wt_pulse_dir/pa.log" 2>/dev/null
    exit 1
  }
  pactl set-default-sink q_out48 >/dev/null
  pactl set-default-source q_mic >/dev/null
}

# wt_init NAME [TOOLS...]: checks the tools (Xvfb, xdotool, import and python3
# always), makes the work folder, sets the clean-up trap and starts the test's
# own sound server.
wt_init() {
  wt_name=$1
  shift
  local tool
  for tool in Xvfb xdotool import convert python3 "$@"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool"; exit 1; }
  done
  work=$(mktemp -d)
  trap wt_cleanup EXIT
  # The measurement scripts run at every poll: python3 is the interpreter the
  # setup script installs, which starts in a tenth of a second, never a
  # version manager's shim that comes first on PATH (a second or more of CPU a
  # call). A link on PATH, not a shell function, so that a server started in
  # the background is the process whose id the test keeps.
  if [ -x /usr/bin/python3 ]; then
    mkdir -p "$work/python"
    ln -s /usr/bin/python3 "$work/python/python3"
    PATH="$work/python:$PATH"
  fi
  wt_start_sound_server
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
# first on PATH, XDG_CONFIG_HOME at $work/config (seed it first) and
# XDG_DATA_HOME at $work/data. Mesa's software rasteriser keeps allocations
# until exit, so leak checks are off.
wt_start_app() {
  local quillet=$1
  shift
  : >"$work/app.log"
  PATH="$work/bin:$PATH" XDG_CONFIG_HOME="${WT_CONFIG:-$work/config}" \
    XDG_DATA_HOME="${WT_DATA:-$work/data}" \
    QUILLET_UPDATE_URL="${QUILLET_UPDATE_URL:-http://127.0.0.1:9/quillet/latest.json}" \
    ASAN_OPTIONS="${WT_ASAN_OPTIONS:-detect_leaks=0}" LIBGL_ALWAYS_SOFTWARE=1 \
    "$quillet" "$@" >>"$work/app.log" 2>&1 &
  app_pid=$!
}

# Waits for the program's window and reads its position and size. A search
# fails outright when a window goes away while it walks the tree (a pop-up's
# shadow, the last run's window), so it is made again until the window shows.
wt_wait_window() {
  local geo start=$SECONDS
  win_id=""
  while :; do
    win_id=$(xdotool search --onlyvisible --name '^Quillet' 2>/dev/null | head -n1) || true
    [ -n "$win_id" ] && break
    [ $((SECONDS - start)) -lt 90 ] || fail "no window within 90 s"
    sleep 0.25
  done
  geo=$(xdotool getwindowgeometry "$win_id")
  win_x=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1/p' <<<"$geo")
  win_y=$(sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\2/p' <<<"$geo")
  win_w=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1/p' <<<"$geo")
  win_h=$(sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\2/p' <<<"$geo")
}

# The shot is read straight from the display by the tests' own screen tool
# (QUILLET_SCREEN_TOOL, set by CTest for every window test: a few hundredths of
# a second of CPU a shot), else by screen_shot.py (ten times that); import
# stands in should both fail.
wt_shot() {
  if [ -x "${QUILLET_SCREEN_TOOL:-}" ] && "$QUILLET_SCREEN_TOOL" shot "$work/$1.png" 2>/dev/null; then
    return 0
  fi
  python3 "$wt_lib_dir/screen_shot.py" "$work/$1.png" 2>/dev/null || import -window root "$work/$1.png"
}
# wt_diff A B X Y W H: "count cx cy" of the pixels that differ between two shots
# inside the rectangle (menu_shot.py's diff, which reads any PNG, stands in when
# the screen tool cannot read them).
wt_diff() {
  if [ -x "${QUILLET_SCREEN_TOOL:-}" ] && "$QUILLET_SCREEN_TOOL" diff "$@" 2>/dev/null; then
    return 0
  fi
  python3 "$wt_window_dir/menu_shot.py" diff "$@"
}

# wt_poll CHECK [ARGS...]: takes screenshots ($work/shot.png) until CHECK, which
# reads that shot, succeeds; false when it never did (POLLS tries, half a
# second apart). The shot that passed stays in $work/shot.png.
wt_poll() {
  local _
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    "$@" && return 0
    sleep 0.5
  done
  return 1
}
# wt_until MESSAGE CHECK [ARGS...]: wt_poll, or fail with MESSAGE.
# Red pixels in the status line (the window's bottom 28 px, from its left edge
# over $1 px, the whole width unless given) of the last shot ($work/shot.png):
# the activity dot is red while a take runs, and a flagged line is red too.
wt_status_red() {
  python3 - "$wt_window_dir" "$work/shot.png" "$win_x" $((win_y + win_h - 28)) "${1:-$win_w}" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import menu_shot
_, _, px = menu_shot.pixels(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), 28)
print(sum(1 for i in range(0, len(px), 3) if px[i] > 180 and px[i + 1] < 110 and px[i + 2] < 110))
PY
}
wt_until() {
  local message=$1
  shift
  wt_poll "$@" || fail "$message"
}

# wt_wait_still X Y W H: takes screenshots until two running agree inside the
# rectangle (a menu that was closing is gone, the playhead is at rest); the
# last one stays in $work/shot.png. Only a settled picture: pair it with a
# check of what the picture must show.
wt_wait_still() {
  local _ changed
  rm -f "$work/still_previous.png"
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    if [ -f "$work/still_previous.png" ]; then
      read -r changed _ _ <<<"$(wt_diff "$work/still_previous.png" \
        "$work/shot.png" "$1" "$2" "$3" "$4")"
      [ "$changed" -lt 10 ] && return 0
    fi
    cp "$work/shot.png" "$work/still_previous.png"
    sleep 0.5
  done
  return 1
}

# wt_rest NAME X Y W H: waits until the rectangle rests and keeps that shot as
# $work/NAME.png, the "before" of a change an action is to make there.
wt_rest() {
  local name=$1
  shift
  wt_wait_still "$@" || fail "the screen at $* never came to rest"
  cp "$work/shot.png" "$work/$name.png"
}
# wt_changed NAME X Y W H [MIN]: waits until the rectangle differs from
# $work/NAME.png in more than MIN pixels (50 by default), then until it rests:
# an action's effect drawn in full, in $work/shot.png. False when nothing
# changed.
wt_changed() {
  local name=$1 x=$2 y=$3 w=$4 h=$5 min=${6:-50}
  wt_region_changed() {
    local changed
    read -r changed _ _ <<<"$(wt_diff "$work/$name.png" \
      "$work/shot.png" "$x" "$y" "$w" "$h")"
    [ "$changed" -gt "$min" ]
  }
  wt_poll wt_region_changed || return 1
  wt_wait_still "$x" "$y" "$w" "$h"
}

# wt_wait_size FILE BYTES [TRIES]: waits (a tenth of a second a try, 600 tries
# by default) until FILE, a capture that grows as sound arrives, holds BYTES;
# false when it never did.
wt_wait_size() {
  local _
  for _ in $(seq "${3:-600}"); do
    [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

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
wt_menu_x=""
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
  local title_x=$1 least=${2:-2} changed previous="" _
  menu_items=()
  for _ in $(seq "${POLLS:-120}"); do
    wt_shot shot
    # Only an open menu counts: under the title the screen must have changed
    # since before the click (rows of the window itself look like items).
    if [ -f "$work/menu_before.png" ]; then
      read -r changed _ _ <<<"$(wt_diff "$work/menu_before.png" \
        "$work/shot.png" "$title_x" $((win_y + 30)) 120 60)"
      if [ "$changed" -lt 300 ]; then
        previous=""
        sleep 0.5
        continue
      fi
    fi
    read -r -a menu_items <<<"$(python3 "$wt_window_dir/menu_shot.py" items "$work/shot.png" \
      "$win_x" "$win_y" "$title_x")"
    # A menu's first frames can show it before its size has settled: its
    # items count once two shots in a row agree.
    if [ "${#menu_items[@]}" -ge "$least" ] && [ "${menu_items[*]}" = "$previous" ]; then
      return 0
    fi
    previous="${menu_items[*]}"
    sleep 0.5
  done
  return 1
}
# wt_open_menu INDEX [LEAST]: clicks the INDEXth title of the menu row and waits
# for its items (menu_items, LEAST of them at least, two by default); tries
# again up to three times when a busy machine dropped the click.
wt_open_menu() {
  local title_x=${menu_titles[$1]} least=${2:-2} attempt
  for attempt in 1 2 3; do
    xdotool mousemove "$title_x" $((win_y + 12))
    sleep 0.3
    wt_shot menu_before
    xdotool click 1
    wt_menu_x=$title_x
    POLLS=${MENU_POLLS:-40} wt_menu_items "$title_x" "$least" && return 0
    echo "menu $1 did not open (attempt $attempt)"
  done
  fail "menu $1 did not open"
}
# wt_close_menu: Escape closes the menu wt_open_menu opened; waits until the
# screen under its title looks as it did before (the next step's "before" must
# not show the menu).
wt_close_menu() {
  xdotool key Escape
  wt_menu_closed() {
    local changed
    read -r changed _ _ <<<"$(wt_diff "$work/menu_before.png" \
      "$work/shot.png" "$wt_menu_x" $((win_y + 30)) 120 60)"
    [ "$changed" -lt 50 ]
  }
  wt_poll wt_menu_closed || fail "Escape did not close the menu"
}
# wt_pick_item TITLE_INDEX ITEM_INDEX: opens a menu and clicks one of its items.
wt_pick_item() {
  wt_open_menu "$1" $(($2 + 1))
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
