#!/usr/bin/env bash
# Opens a layout of sixteen 6000 x 4000 photos in the check program under Xvfb, its address space
# limited to 1.5 GiB by ulimit -v, where they cannot all fit (TAVROLIN_MEMORY_CHECK): the pictures
# that do not fit are refused and named in one message, the window paints and answers, and the
# layout is saved with every picture still in it. Opened again without the limit, every picture
# loads. A program that stops answering never reports that it is done. The screenshots of the
# window and of the message under the limit stay in the output folder.
# Usage: xvfb_memory_test.sh CHECK_PROGRAM PHOTO OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program photo out -- "$@"
quiet_settings
limit_kib=$((1536 * 1024))
pictures=16

folder="$scratch/layout"
mkdir -p "$folder"
for i in $(seq -w 1 "$pictures"); do ln -s "$photo" "$folder/p$i.jpg"; done
{
  echo '<?xml version="1.0" encoding="utf-8"?>'
  echo '<ilos_tavrolin_layout xmlns:ilos_tavrolin_layout="https://www.ilos-tavrolin.example/">'
  echo '<options><version value="3.16"/><size width="6000" height="4000"/></options><morphs>'
  for i in $(seq 1 2 "$pictures"); do
    printf '<morph pic1="p%02d.jpg" pic2="p%02d.jpg"/>\n' "$i" $((i + 1))
  done
  echo '</morphs></ilos_tavrolin_layout>'
} >"$folder/layout.tvl"

report="$(xvfb_program 90 TAVROLIN_MEMORY_CHECK="$folder" \
  bash -c 'ulimit -v "$1" && exec "$0"' "$program" "$limit_kib")"
echo "$report"
grep -q "^memory check: done$" <<<"$report"
grep -q "^screenshot: saved$" <<<"$report"
loaded="$(sed -n 's/^pictures: \([0-9]*\) of 16 loaded$/\1/p' <<<"$report")"
[ -n "$loaded" ] && [ "$loaded" -lt "$pictures" ] || { echo "not refused: $loaded"; exit 1; }
refused=$((pictures - loaded))
messages="$(grep -c "^message: " <<<"$report" || true)"
[ "$messages" = 1 ] || { echo "$messages messages instead of one"; exit 1; }
message="$(grep "^message: " <<<"$report")"
grep -q "not enough memory" <<<"$message"
grep -q "are kept" <<<"$message" || { echo "the message does not say the places are kept"; exit 1; }
if grep -q "locate" <<<"$message"; then echo "asked to locate a picture"; exit 1; fi
named="$(grep -o 'p[0-9][0-9]\.jpg' <<<"$message" | sort -u | wc -l)"
listed=$((refused < 12 ? refused : 12))
[ "$named" = "$listed" ] || { echo "$named pictures named, $refused refused"; exit 1; }
[ "$refused" -le 12 ] || grep -q "and $((refused - 12)) more" <<<"$message"
# Saved with the refused pictures: the layout names every one.
saved="$(grep -o 'p[0-9][0-9]\.jpg"' "$folder/layout.tvl" | sort -u | wc -l)"
[ "$saved" = "$pictures" ] || { echo "the saved layout names $saved pictures"; exit 1; }
cp "$folder/memory_check.png" "$out/tavrolin_memory.png"
cp "$folder/memory_message.png" "$out/tavrolin_memory_message.png"

# With enough memory, the saved layout opens with every picture, and nothing to tell.
again="$(xvfb_program 90 TAVROLIN_MEMORY_CHECK="$folder" "$program")"
echo "$again"
grep -q "^memory check: done$" <<<"$again"
grep -q "^pictures: $pictures of $pictures loaded$" <<<"$again" ||
  { echo "not every picture loaded once memory was there"; exit 1; }
if grep -q "^message: " <<<"$again"; then echo "a message with enough memory"; exit 1; fi
echo "$loaded of $pictures pictures loaded under ulimit -v $limit_kib; screenshots kept at" \
  "$out/tavrolin_memory.png and $out/tavrolin_memory_message.png"
