#!/usr/bin/env bash
# Starts the real program under Xvfb with a sample layout on its command line (beginner mode
# off, no start-up dialogs) and checks that both pictures open side by side in two tab groups,
# the timeline docked at the bottom and the preview at the right. The screenshot stays in the
# output folder.
# Usage: xvfb_layout_test.sh PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
program="$1"
layout="$2"
out="$3"
mkdir -p "$out"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/run" "$scratch/config/Tavrolin Software"
chmod 700 "$scratch/run"
cat >"$scratch/config/Tavrolin Software/Tavrolin Photo Morpher.conf" <<'CONF'
[General]
beginnermode=0
dontaskforemail=1
onstartup=0
showtutorial=0
viewtabs=1362
CONF

shot="$out/tavrolin_layout.png"
rm -f "$shot"
report="$(env -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS HOME="$scratch" \
  XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" \
  XDG_DATA_HOME="$scratch/data" TAVROLIN_START_SCREENSHOT="$shot" \
  timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$layout")"
echo "$report"
grep -q "^screenshot: saved" <<<"$report"
grep -Eq "^pictures: 2: .*Starting Picture.*\(group 0\)" <<<"$report"
grep -Eq "^pictures: 2: .*Ending Picture.*\(group 1\)" <<<"$report"
grep -q "^timeline: bottom$" <<<"$report"
grep -q "^preview: right$" <<<"$report"
test -s "$shot"
echo "screenshot kept at $shot"
