#!/usr/bin/env bash
# The program as `cmake --install` lays it out, started as a user would start
# it, with nothing of the source or build folders within its reach:
#  1. The tree holds bin/quillet, the release marker with the program's
#     version, the 256 × 256 icon, the project file's type and a desktop entry
#     that desktop-file-validate accepts, whose Exec runs this bin/quillet (the
#     root's path has a space in it) with the files to open.
#  2. In a private mount namespace where empty folders lie over the source and
#     build folders, bin/quillet opens its window and imports the WAV file it
#     was given, as the desktop passes a file to open.
#   installed_program_window_test.sh <build folder> <source folder>
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../../testing/scripts/window_test_lib.sh"
wt_init installed_program cmake desktop-file-validate unshare identify sox

# 1. The tree.
root="$work/apps/Quillet Apps/quillet"
wt_install_program "$build" "$root"
version=$("$root/bin/quillet" --version)
[ "$(cat "$root/share/quillet/install-root")" = "${version#quillet }" ] ||
  fail "the marker holds '$(cat "$root/share/quillet/install-root")', the program says '$version'"
files=$(cd "$root" && find . -type f | sort | tr '\n' ' ')
[ "$files" = "./bin/quillet ./share/applications/quillet.desktop ./share/icons/hicolor/256x256/apps/quillet.png ./share/mime/packages/quillet.xml ./share/quillet/install-root " ] ||
  fail "the tree holds: $files"
[ -x "$root/bin/quillet" ] || fail "bin/quillet is not executable"
[ "$(identify -format '%w %h' "$root/share/icons/hicolor/256x256/apps/quillet.png")" = "256 256" ] ||
  fail "the icon is not 256 × 256"
grep -qF '<glob pattern="*.quillet"/>' "$root/share/mime/packages/quillet.xml" ||
  fail "no project file type"
entry="$root/share/applications/quillet.desktop"
desktop-file-validate "$entry" >"$work/validate.log" 2>&1 ||
  fail "desktop-file-validate: $(cat "$work/validate.log")"
# It prints hints as well; an error or a warning fails.
! grep -Eiq 'error|warning' "$work/validate.log" || fail "desktop-file-validate: $(cat "$work/validate.log")"
grep -qxF "Exec=\"$root/bin/quillet\" %F" "$entry" || fail "Exec: $(grep '^Exec=' "$entry")"
grep -qxF "TryExec=$root/bin/quillet" "$entry" || fail "TryExec: $(grep '^TryExec=' "$entry")"
grep -qx "Categories=AudioVideo;Audio;AudioVideoEditing;" "$entry" || fail "categories"
for type in application/x-quillet-project audio/x-wav audio/flac audio/mpeg audio/ogg audio/mp4; do
  grep -q "^MimeType=.*$type;" "$entry" || fail "no MimeType $type"
done

# 2. Started from the tree alone.
unshare --mount --propagation private true 2>/dev/null || {
  echo "no private mount namespace here: the start without the build folder is skipped"
  exit 77
}
sox -n -r 44100 -c 2 -b 16 "$work/Tone.wav" synth 1 sine 440 gain -6
cat >"$work/hidden_run" <<HIDE
#!/bin/sh
# Empty folders over the build folder, then the source folder (which may hold
# it), and a check that they are out of reach, then the program.
mount -t tmpfs quillet-hidden "$build" && mount -t tmpfs quillet-hidden "$source_dir" &&
  [ ! -e "$build/CMakeCache.txt" ] && [ ! -e "$source_dir/CMakeLists.txt" ] && exec "\$@"
echo "could not hide the build and source folders"
exit 3
HIDE
chmod +x "$work/hidden_run"
wt_seed_config "$work/config"
wt_start_xvfb
wt_start_app unshare --mount --propagation private "$work/hidden_run" "$root/bin/quillet" \
  "$work/Tone.wav"
wt_wait_window
wt_menu_titles
wt_wait_log "Imported 'Tone' (1.00s) in " || fail "the file given on the command line was not imported"
[ "$(readlink "/proc/$app_pid/exe")" = "$root/bin/quillet" ] ||
  fail "the window belongs to $(readlink "/proc/$app_pid/exe")"
cp "$work/shot.png" "$work/installed.png"
wt_stop_app
echo "installed program window test passed"
