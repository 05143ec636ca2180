#!/usr/bin/env bash
# Starts the real program under Xvfb with a sample layout and lets it open its small dialogs from
# their commands (TAVROLIN_DIALOG_CHECK): the dot-default customise dialog, the e-mail sign-up
# and, through the timeline options and the codec dialog, the DV format dialog. Each is
# cancelled; their pictures stay in the output folder.
# Usage: xvfb_dialogs_test.sh PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
program="$1"
layout="$2"
out="$3"
mkdir -p "$out"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/run" "$scratch/config/Tavrolin Software" "$scratch/shots"
chmod 700 "$scratch/run"
cat >"$scratch/config/Tavrolin Software/Tavrolin Photo Morpher.conf" <<'CONF'
[General]
beginnermode=0
dontaskforemail=1
onstartup=0
showtutorial=0
CONF

report="$(env -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS HOME="$scratch" \
  XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" \
  XDG_DATA_HOME="$scratch/data" TAVROLIN_DIALOG_CHECK="$scratch/shots" \
  timeout 100 xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$layout")"
echo "$report"
grep -q "^dv configure: enabled$" <<<"$report"
grep -q "^dialog check: done$" <<<"$report"
for shot in customize_item_dialog email_signup_dialog dv_format_dialog; do
  test -s "$scratch/shots/$shot.png"
  cp "$scratch/shots/$shot.png" "$out/$shot.png"
done
echo "screenshots kept in $out"
