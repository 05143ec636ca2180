#!/usr/bin/env bash
# Starts the check program under Xvfb with a scratch home, lets it grab a screenshot of its main
# window, and checks the title, menu bar and status bar it reports and the settings it writes at
# close. Also checks that without any display the program says so instead of crashing.
# Usage: xvfb_start_test.sh PROGRAM CHECK_PROGRAM OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program check out -- "$@"
# No start-up wizard and no sign-up request: a modal dialog would keep the program from closing.
# The other settings keep their defaults, as on a first start.
cat >"$settings_file" <<'CONF'
[General]
dontaskforemail=1
onstartup=0
CONF

no_display="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$scratch" \
  "$program" 2>&1 >/dev/null)" && { echo "started without a display"; exit 1; }
grep -q "no display was found" <<<"$no_display" || { echo "unclear message: $no_display"; exit 1; }
unreachable="$(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:987 HOME="$scratch" \
  "$program" 2>&1 >/dev/null)" && { echo "started on a display nobody serves"; exit 1; }
grep -q "cannot be reached" <<<"$unreachable" || { echo "unclear message: $unreachable"; exit 1; }

shot="$out/tavrolin_start.png"
rm -f "$shot"
report="$(xvfb_program 60 TAVROLIN_START_SCREENSHOT="$shot" "$check")"
echo "$report"
grep -q "^screenshot: saved" <<<"$report"
grep -q "^title: Tavrolin Photo Morpher$" <<<"$report"
grep -Eq "^menubar: visible [1-9]" <<<"$report"
grep -q "^statusbar: visible" <<<"$report"
test -s "$shot"
grep -q "^onstartup=0" "$settings_file"
grep -q "^dontaskforemail=1" "$settings_file"
if grep -q "^uploadpassword" "$settings_file"; then
  echo "a password reached the settings file"; exit 1
fi
echo "screenshot kept at $shot"
