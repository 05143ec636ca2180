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
source "$(dirname "$0")/xvfb_common.sh"
mkdir -p "$scratch/shots"
quiet_settings

report="$(xvfb_program 100 TAVROLIN_DIALOG_CHECK="$scratch/shots" "$program" "$layout")"
echo "$report"
grep -q "^dv configure: enabled$" <<<"$report"
grep -q "^dialog check: done$" <<<"$report"
for shot in customize_item_dialog email_signup_dialog dv_format_dialog; do
  test -s "$scratch/shots/$shot.png"
  cp "$scratch/shots/$shot.png" "$out/$shot.png"
done
echo "screenshots kept in $out"
