#!/usr/bin/env bash
# Runs the journey (the real program driven as a new user would) under Xvfb with a scratch home,
# then checks what it wrote with independent readers. Screenshots of every step stay in the
# output folder.
# Usage: xvfb_journey_test.sh JOURNEY_PROGRAM OUTPUT_FOLDER LARGE_LAYOUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program out large -- "$@"
# Screenshots of an earlier run would mislead: the folder starts empty.
rm -rf "$out"
mkdir "$out"
quiet_settings
# For the speed figures: the large layout's 20 morphs over 21 photos of 4000x3000, made once per
# build (it is only opened and rendered, never saved).
xvfb_program 240 TAVROLIN_JOURNEY_OUT="$out" TAVROLIN_JOURNEY_LARGE_LAYOUT="$large/large.tvl" \
  "$program" | tee "$out/journey.log"
grep -q "ilos_tavrolin_layout" "$out/journey.tvl"
echo "screenshots kept in $out"

# What the renders wrote, read by independent programs.
# The layout as the program reported it before rendering: width,height,rate,frames.
layout="$(grep -o '^layout: .*' "$out/journey.log" | cut -d' ' -f2)"
size="$(cut -d, -f1,2 <<<"$layout")"
fps="$(cut -d, -f3 <<<"$layout" | cut -d/ -f1)"
frames="$(cut -d, -f4 <<<"$layout")"
for movie in journey.avi journey-compressed.avi journey.gif; do
  probe="$(ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=width,height,r_frame_rate,nb_read_frames -of csv=p=0 "$out/$movie")"
  echo "$movie: $probe"
  [ "$probe" = "$size,$fps/1,$frames" ] || { echo "$movie is not $size at $fps/s with $frames frames"; exit 1; }
done
stills="$(ls "$out" | grep -c '^journey[0-9]*\.png$')"
[ "$stills" = "$frames" ] || { echo "$stills stills for $frames frames"; exit 1; }

# The first frame is the first photo and the last the photo dropped on the timeline (the same
# one, after the second morph went back to it), each scaled to cover the frame; the frame
# between the two morphs is the second photo.
data="$(dirname "$program")/data/Samples"
w="${size%,*}"; h="${size#*,}"
psnr() {  # psnr FRAME_PNG PHOTO
  ffmpeg -v error -i "$2" -vf "scale=w=$w:h=$h:force_original_aspect_ratio=increase,crop=$w:$h" \
    -y "$scratch/photo.png"
  ffmpeg -i "$1" -i "$scratch/photo.png" -lavfi psnr -f null - 2>&1 \
    | grep -o 'average:[0-9.]*' | cut -d: -f2 | cut -d. -f1
}
ffmpeg -v error -i "$out/journey.avi" -vf "select=eq(n\,0)" -frames:v 1 -y "$scratch/first.png"
ffmpeg -v error -i "$out/journey.avi" -vf "select=eq(n\,$((frames - 1)))" -frames:v 1 \
  -y "$scratch/last.png"
ffmpeg -v error -i "$out/journey.avi" -vf "select=eq(n\,$((frames / 2 - 1)))" -frames:v 1 \
  -y "$scratch/middle.png"
first_start="$(psnr "$scratch/first.png" "$data/astronaut.jpg")"
first_cat="$(psnr "$scratch/first.png" "$data/cat.jpg")"
middle_cat="$(psnr "$scratch/middle.png" "$data/cat.jpg")"
last_start="$(psnr "$scratch/last.png" "$data/astronaut.jpg")"
echo "PSNR to the photos: first frame $first_start dB (to the cat $first_cat dB), middle frame to the cat $middle_cat dB, last frame $last_start dB"
[ "$first_start" -ge 28 ] && [ "$last_start" -ge 28 ] && [ "$first_cat" -lt 20 ] \
  && [ "$middle_cat" -ge 28 ] || { echo "the movie does not run through the photos"; exit 1; }

# The web page plays the stills once to the last one in a browser.
page="$(ls "$out"/*.htm* | head -1)"
mkdir -p "$scratch/browser"
timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$scratch/browser" --virtual-time-budget=20000 --dump-dom "file://$page" \
  >"$scratch/dom.html" 2>"$scratch/browser.log" || true
last_still="$(printf 'journey%02d.png' "$frames")"
grep -q "<img id=\"morph\" src=\"$last_still\"" "$scratch/dom.html" \
  || { echo "the web page did not play to $last_still"; head -c 2000 "$scratch/dom.html"; exit 1; }
echo "web page played to $last_still"
