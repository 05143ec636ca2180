#!/usr/bin/env bash
# Starts the check program under Xvfb with a sample layout, lets it drive its own windows
# (TAVROLIN_RENDER_CHECK): the timeline options and codec dialogs are opened and cancelled, then
# the layout is rendered through File > Render to an AVI and an animated GIF, choosing type and
# name in the file dialog, and one frame through File > Render Frame to a name typed with .png
# in a dialog left at its first entry. The files are checked with ffprobe; the pictures of the
# dialogs stay in the output folder.
# Usage: xvfb_render_test.sh CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program layout out -- "$@"
mkdir -p "$scratch/renders"
quiet_settings

report="$(xvfb_program 100 TAVROLIN_RENDER_CHECK="$scratch/renders" "$program" "$layout")"
echo "$report"
grep -q "^render command: enabled$" <<<"$report"
grep -q "^render check: done$" <<<"$report"
grep -q "^frame dialog: Render Frame$" <<<"$report"

probe() {
  ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$1"
}
avi="$(probe "$scratch/renders/render-check.avi")"
gif="$(probe "$scratch/renders/render-check.gif")"
frame="$(probe "$scratch/renders/render-check-frame.png")"
echo "avi: $avi"
echo "gif: $gif"
echo "frame: $frame"
# codec,width,height,frames: a real movie of more than one frame in each.
[[ "$avi" =~ ^rawvideo,[0-9]+,[0-9]+,([0-9]+)$ ]] && ((BASH_REMATCH[1] > 1))
[[ "$gif" =~ ^gif,[0-9]+,[0-9]+,([0-9]+)$ ]] && ((BASH_REMATCH[1] > 1))
# The typed name's extension decided the type: a PNG picture, not an AVI named .png.
[[ "$frame" =~ ^png,[0-9]+,[0-9]+,1$ ]]

for shot in timeline_options_dialog codec_dialog rendering_dialog_avi render_frame_dialog; do
  test -s "$scratch/renders/$shot.png"
  cp "$scratch/renders/$shot.png" "$out/$shot.png"
done
cp "$scratch/renders/rendering_dialog_gif.png" "$out/" 2>/dev/null || true
echo "screenshots kept in $out"
