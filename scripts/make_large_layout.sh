#!/usr/bin/env bash
# Makes the journey's large layout once per build: 20 morphs over 21 photos of 4000 x 3000 (the
# two sample photos scaled, each in another hue), 5 frames each at 1280 x 720, 25 frames a second.
# Usage: make_large_layout.sh SAMPLES_FOLDER OUTPUT_FOLDER
set -euo pipefail
photos="$1"
large="$2"
rm -rf "$large.partial"
mkdir -p "$large.partial"
for i in $(seq -w 0 20); do
  ffmpeg -v error -i "$photos/$([ $((10#$i % 2)) = 0 ] && echo astronaut || echo cat).jpg" \
    -vf "scale=4000:3000,hue=h=$((10#$i * 17))" -q:v 3 -y "$large.partial/p$i.jpg"
done
{
  echo '<?xml version="1.0" encoding="utf-8"?><ilos_tavrolin_layout><options>'
  echo '<size width="1280" height="720"/><fps value="25"/></options><morphs>'
  for i in $(seq 0 19); do
    printf '<morph pic1="p%02d.jpg" pic2="p%02d.jpg"><options><frames morph="5" pic1="0" pic2="0"/></options></morph>\n' "$i" "$((i + 1))"
  done
  echo '</morphs></ilos_tavrolin_layout>'
} >"$large.partial/large.tvl"
# Whole or not at all, so that a build stopped halfway makes it again.
rm -rf "$large"
mv "$large.partial" "$large"
