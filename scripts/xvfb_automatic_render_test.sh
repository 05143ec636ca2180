#!/usr/bin/env bash
# A layout that asks to be rendered as soon as it opens: the program asks first, naming the
# file, and after the answer No nothing is written.
# Usage: xvfb_automatic_render_test.sh JOURNEY_PROGRAM SAMPLES_FOLDER OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program samples out -- "$@"
mkdir -p "$scratch/layout"
quiet_settings
cp "$samples/cat.jpg" "$scratch/layout/"
sed -e 's|<output type="prompt" codec="" file="cat-wide-eyes.gif"/>|<output type="agif" codec="" file="asked-for.gif"/>|' \
    -e 's|</morphs>|</morphs><control><automatic_render value="1"/></control>|' \
    "$samples/cat-wide-eyes.tvl" >"$scratch/layout/automatic.tvl"
grep -q 'automatic_render' "$scratch/layout/automatic.tvl"
grep -q 'asked-for.gif' "$scratch/layout/automatic.tvl"

xvfb_program 120 TAVROLIN_JOURNEY_OUT="$out" TAVROLIN_JOURNEY_DECLINE_RENDER="asked-for.gif" \
  "$program" "$scratch/layout/automatic.tvl" \
  | tee "$out/automatic_render.log"
if ls "$scratch/layout" | grep -q '^asked-for\|^\.asked-for'; then
  echo "declining the automatic render still wrote: $(ls -a "$scratch/layout")"; exit 1
fi
echo "declined: nothing written"
