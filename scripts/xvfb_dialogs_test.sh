#!/usr/bin/env bash
# Starts the check program under Xvfb with a sample layout and lets it open its dialogs from their
# commands (TAVROLIN_DIALOG_CHECK): the dot-default customise dialog, the e-mail sign-up, the
# morph options, the picture layout, the fade graphs, the help pane beside the layout, insert key
# frame, interpolate, the input movie options, the preferences, a failure naming a long file (its
# name must wrap inside the box) and, through the timeline options and the codec dialog, the DV
# format dialog. Each is cancelled; their pictures stay in the output folder. The sample is given
# a key frame half way (with two fade graphs among its dots) and a second morph from a photo to a
# short movie, so that interpolate and the input movie options have something to open on.
# Usage: xvfb_dialogs_test.sh CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program layout out -- "$@"
mkdir -p "$scratch/shots" "$scratch/layout"
quiet_settings

samples="$(dirname "$layout")"
cp "$samples"/*.jpg "$scratch/layout/"
ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=10:duration=2 -c:v mpeg4 \
  "$scratch/layout/clip.avi"
# Key dots half way between each dot's two places, fading in two ways: two groups of graphs.
awk '
  /<dot / && !done {
    match($0, /x1="[^"]*"/); x1 = substr($0, RSTART + 4, RLENGTH - 5)
    match($0, /y1="[^"]*"/); y1 = substr($0, RSTART + 4, RLENGTH - 5)
    match($0, /x2="[^"]*"/); x2 = substr($0, RSTART + 4, RLENGTH - 5)
    match($0, /y2="[^"]*"/); y2 = substr($0, RSTART + 4, RLENGTH - 5)
    fade = (++dots <= 5) ? 20 : 80
    keydots = keydots sprintf("\t\t\t\t\t<keydot x=\"%g\" y=\"%g\" fade=\"%d\" fadetype=\"line\"/>\n", \
      (x1 + x2) / 2, (y1 + y2) / 2, fade)
  }
  /<\/morph>/ && !done {
    printf "\t\t\t<keyframes>\n\t\t\t\t<keyframe location=\"50\">\n%s\t\t\t\t</keyframe>\n\t\t\t</keyframes>\n", keydots
    print
    print "\t\t<morph pic1=\"cat.jpg\" pic2=\"clip.avi\">"
    print "\t\t\t<options><frames morph=\"20\" pic1=\"0\" pic2=\"0\"/></options>"
    print "\t\t</morph>"
    done = 1
    next
  }
  { print }
' "$layout" >"$scratch/layout/dialogs.tvl"

report="$(xvfb_program 100 TAVROLIN_DIALOG_CHECK="$scratch/shots" "$program" \
  "$scratch/layout/dialogs.tvl")"
echo "$report"
grep -q "^dv configure: enabled$" <<<"$report"
grep -q "^help pane: help.html$" <<<"$report"
grep -q "^dialog check: done$" <<<"$report"
# A failure that names a long file wraps the name inside the box.
grep -q "^message fits: yes$" <<<"$report"
for dialog in CCustomizeItemDlg CEmailSignupDlg CMorphOptionsDlg CPictureLayoutDlg CFadeGraphDlg \
  CInsertKeyFrameDlg CInterpolateDlg CInputMovieOptionsDlg CPreferencesDlg MessageBox CDVFormatDlg; do
  grep -q "^dialog: $dialog$" <<<"$report"
done
for shot in customize_item_dialog email_signup_dialog morph_options_dialog picture_layout_dialog \
  fade_graph_editor help_beside_layout insert_key_frame_dialog interpolate_dialog \
  input_movie_options_dialog preferences_dialog long_name_message dv_format_dialog; do
  grep -q "^screenshot $shot.png: saved$" <<<"$report"
  test -s "$scratch/shots/$shot.png"
  cp "$scratch/shots/$shot.png" "$out/$shot.png"
done
echo "screenshots kept in $out"
