#!/usr/bin/env bash
# A layout that renders as it opens, opens its result and then closes the program, beside a
# window manager, with the desktop's launcher (xdg-open) a script that notes the address it is
# handed and then:
# - ends, as one does that handed the file to a viewer: the program closes by itself, telling
#   nothing;
# - runs on, as one does that runs the viewer itself: the program closes by itself all the same,
#   and leaves the launcher running;
# - exits with 3, as one does that knows no program for the type: a box naming the file and its
#   type shows over the main window, and the program closes only once it is answered.
# Usage: xvfb_open_result_test.sh JOURNEY_PROGRAM SAMPLES_FOLDER OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program samples out -- "$@"
quiet_settings
mkdir -p "$scratch/layout"
cp "$samples/cat.jpg" "$scratch/layout/"
sed -e 's|<output type="prompt" codec="" file="cat-wide-eyes.gif"/>|<output type="agif" codec="" file="asked-for.gif"/><open_after_render value="1"/>|' \
    -e 's|</morphs>|</morphs><control><automatic_render value="1"/><close_after_render value="1"/></control>|' \
    "$samples/cat-wide-eyes.tvl" >"$scratch/layout/automatic.tvl"
grep -q 'open_after_render' "$scratch/layout/automatic.tvl"
grep -q 'close_after_render' "$scratch/layout/automatic.tvl"

# open_result CASE LAUNCHER_END [NAME=value ...]: the layout rendered in a folder of its own, the
# launcher noting "its process id, the address" in $scratch/CASE.launched and then running
# LAUNCHER_END; the driver's output in $out/CASE/journey.log.
open_result() {
  local name="$1" end="$2"
  shift 2
  local folder="$scratch/$name" desktop="$scratch/$name.desktop"
  mkdir -p "$folder" "$desktop" "$out/$name"
  rm -f "$out/$name"/*.png
  cp "$scratch/layout/cat.jpg" "$scratch/layout/automatic.tvl" "$folder/"
  # Its output goes nowhere: one left running would hold the test's own output open.
  printf '%s\n' '#!/bin/sh' "echo \"\$\$ \$1\" >>'$scratch/$name.launched'" \
    'exec >/dev/null 2>&1' "$end" >"$desktop/xdg-open"
  chmod +x "$desktop/xdg-open"
  local status=0
  xvfb_program 120 PATH="$desktop:$PATH" TAVROLIN_JOURNEY_OUT="$out/$name" \
    TAVROLIN_JOURNEY_ACCEPT_RENDER="asked-for.gif" TAVROLIN_JOURNEY_CLOSES_ITSELF=1 "$@" \
    bash "$with_window_manager" "$program" "$folder/automatic.tvl" \
    | tee "$out/$name/journey.log" || status=$?
  [ "$status" -eq 0 ] || { echo "$name: the journey ended with status $status"; exit 1; }
  grep -q '^closed by the program after the render$' "$out/$name/journey.log" \
    || { echo "$name: the program did not close by itself"; exit 1; }
  frames="$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames -of csv=p=0 "$folder/asked-for.gif" || true)"
  [ "${frames:-0}" -gt 1 ] || { echo "$name: no animation rendered: $(ls -a "$folder")"; exit 1; }
  local handed
  handed="$(cut -d' ' -f2- "$scratch/$name.launched")"
  [ "$handed" = "file://$folder/asked-for.gif" ] \
    || { echo "$name: the desktop was handed: $handed"; exit 1; }
  if ls "$out/$name" | grep -q 'unexpected_message'; then
    echo "$name: an unexpected message showed"; exit 1
  fi
  echo "$name: rendered $frames frames, handed $handed to the desktop, then closed"
}

open_result opened 'exit 0'
if grep -q '^message: ' "$out/opened/journey.log"; then echo "opened: told something"; exit 1; fi

open_result viewer_running 'exec sleep 600'
launcher="$(cut -d' ' -f1 "$scratch/viewer_running.launched")"
kill -0 "$launcher" 2>/dev/null \
  || { echo "viewer_running: closing the program ended the desktop's launcher"; exit 1; }
kill "$launcher"
echo "viewer_running: the launcher ran on after the close"

open_result no_program 'exit 3' TAVROLIN_JOURNEY_EXPECT_MESSAGE="asked-for.gif"
grep '^message: ' "$out/no_program/journey.log" | grep -q 'GIF.*image/gif' \
  || { echo "no_program: the message does not name the type"; exit 1; }
ls "$out/no_program" | grep -q 'message_after_render\.png$'
echo "no_program: told, naming the file and its type, before the close"
