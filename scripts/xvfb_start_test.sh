#!/usr/bin/env bash
# Starts the check program under Xvfb with a scratch home, lets it grab a screenshot of its main
# window, and checks the title, menu bar and status bar it reports and the settings it writes at
# close. Also checks that without any display the program says so instead of crashing.
# Usage: xvfb_start_test.sh PROGRAM CHECK_PROGRAM OUTPUT_FOLDER
set -euo pipefail
program="$1"
check="$2"
out="$3"
mkdir -p "$out"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/run" "$scratch/config/Tavrolin Software"
chmod 700 "$scratch/run"
# No start-up wizard and no sign-up request: a modal dialog would keep the program from closing.
cat >"$scratch/config/Tavrolin Software/Tavrolin Photo Morpher.conf" <<'CONF'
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
report="$(env -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS HOME="$scratch" \
  XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" \
  XDG_DATA_HOME="$scratch/data" TAVROLIN_START_SCREENSHOT="$shot" \
  timeout 60 bash "$(dirname "$0")/on_own_x_server.sh" 1280x800x24 "$check")"
echo "$report"
grep -q "^screenshot: saved" <<<"$report"
grep -q "^title: Tavrolin Photo Morpher$" <<<"$report"
grep -Eq "^menubar: visible [1-9]" <<<"$report"
grep -q "^statusbar: visible" <<<"$report"
test -s "$shot"
settings="$scratch/config/Tavrolin Software/Tavrolin Photo Morpher.conf"
grep -q "^onstartup=0" "$settings"
grep -q "^dontaskforemail=1" "$settings"
if grep -q "^uploadpassword" "$settings"; then echo "a password reached the settings file"; exit 1; fi
echo "screenshot kept at $shot"
