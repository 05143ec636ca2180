#!/usr/bin/env bash
# Opens a layout of sixteen 6000 x 4000 photos in the check program under Xvfb, its address space
# limited to 1.5 GiB by ulimit -v, where they cannot all fit (TAVROLIN_MEMORY_CHECK), and the last
# photo missing as on a disk that is not plugged in: the pictures that do not fit are refused and
# named in one message, the missing one in its own, the window paints and answers, and after an
# edit the layout is saved with every picture still in it and every dot and key dot where it was
# (far outside 320 x 240). Opened again without the limit and with the photo back, every picture
# loads and the dots are still where they were. A program that stops answering never reports
# that it is done. The screenshots of the window and of the messages under the limit stay in the
# output folder.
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
  # Dots and a key frame of each morph far outside the 320 x 240 that a picture without its
  # pixels used to be taken for.
  for i in $(seq 1 2 "$pictures"); do
    printf '<morph pic1="p%02d.jpg" pic2="p%02d.jpg"><dots>\n' "$i" $((i + 1))
    printf '<dot x1="%d" y1="500" x2="650" y2="%d.5"/>\n' $((700 + i)) $((450 + i))
    printf '<dot x1="3100.25" y1="%d" x2="%d" y2="2000"/>\n' $((2100 + i)) $((3000 + i))
    printf '<dot x1="5300" y1="3500" x2="5200" y2="3400.75"/>\n'
    printf '</dots><keyframes><keyframe location="50"><keydot x="900" y="%d"/>' $((700 + i))
    printf '<keydot x="3050.5" y="2050"/><keydot x="5250" y="3450"/></keyframe></keyframes>'
    printf '</morph>\n'
  done
  echo '</morphs></ilos_tavrolin_layout>'
} >"$folder/layout.tvl"
cp "$folder/layout.tvl" "$scratch/original.tvl"

# Every dot and key dot position of a layout file, one to a line, in file order.
positions() {
  grep -oE '<(dot|keydot) [^>]*>' "$1" | grep -oE ' (x1|y1|x2|y2|x|y)="[^"]*"' |
    awk -F'"' '{ printf "%s=%.3f\n", $1, $2 }'
}
same_positions() {
  [ "$(positions "$scratch/original.tvl" | wc -l)" = $((pictures / 2 * 18)) ] &&
    diff <(positions "$scratch/original.tvl") <(positions "$1") >/dev/null
}

# The last photo is on a disk that is not plugged in.
missing="p$pictures.jpg"
rm "$folder/$missing"

report="$(xvfb_program 90 TAVROLIN_MEMORY_CHECK="$folder" \
  bash -c 'ulimit -v "$1" && exec "$0"' "$program" "$limit_kib")"
echo "$report"
grep -q "^memory check: done$" <<<"$report"
grep -q "^screenshot: saved$" <<<"$report"
loaded="$(sed -n 's/^pictures: \([0-9]*\) of 16 loaded$/\1/p' <<<"$report")"
[ -n "$loaded" ] && [ "$loaded" -lt $((pictures - 1)) ] || { echo "not refused: $loaded"; exit 1; }
refused=$((pictures - 1 - loaded))
messages="$(grep -c "^message: " <<<"$report" || true)"
[ "$messages" = 2 ] || { echo "$messages messages instead of two"; exit 1; }
message="$(grep "^message: .*not enough memory" <<<"$report")" ||
  { echo "no message names the pictures refused for memory"; exit 1; }
grep -q "are kept" <<<"$message" || { echo "the message does not say the places are kept"; exit 1; }
if grep -q "locate" <<<"$message"; then echo "asked to locate a picture"; exit 1; fi
if grep -q "$missing" <<<"$message"; then echo "the missing photo is called too large"; exit 1; fi
named="$(grep -o 'p[0-9][0-9]\.jpg' <<<"$message" | sort -u | wc -l)"
listed=$((refused < 12 ? refused : 12))
[ "$named" = "$listed" ] || { echo "$named pictures named, $refused refused"; exit 1; }
[ "$refused" -le 12 ] || grep -q "and $((refused - 12)) more" <<<"$message"
gone="$(grep "^message: .*$missing" <<<"$report")" || { echo "the missing photo is not named"; exit 1; }
grep -q "is kept" <<<"$gone" || { echo "the missing photo's place is not kept"; exit 1; }
# Saved after an edit with the refused and the missing pictures: the layout names every one, and
# every dot and key dot is where it was.
saved="$(grep -o 'p[0-9][0-9]\.jpg"' "$folder/layout.tvl" | sort -u | wc -l)"
[ "$saved" = "$pictures" ] || { echo "the saved layout names $saved pictures"; exit 1; }
grep -q 'dotborder' "$folder/layout.tvl" || { echo "the edit was not saved"; exit 1; }
same_positions "$folder/layout.tvl" || {
  echo "dots moved:"
  diff <(positions "$scratch/original.tvl") <(positions "$folder/layout.tvl") | head -20
  exit 1
}
cp "$folder/memory_check.png" "$out/tavrolin_memory.png"
for i in 1 2; do
  cp "$folder/memory_message_$i.png" "$out/tavrolin_memory_message_$i.png"
done

# With enough memory and the photo back, the saved layout opens with every picture where its dots
# are, and nothing to tell.
ln -s "$photo" "$folder/$missing"
again="$(xvfb_program 90 TAVROLIN_MEMORY_CHECK="$folder" "$program")"
echo "$again"
grep -q "^memory check: done$" <<<"$again"
grep -q "^pictures: $pictures of $pictures loaded$" <<<"$again" ||
  { echo "not every picture loaded once memory was there"; exit 1; }
if grep -q "^message: " <<<"$again"; then echo "a message with enough memory"; exit 1; fi
same_positions "$folder/layout.tvl" || { echo "dots moved once every photo loaded"; exit 1; }
echo "$loaded of $pictures pictures loaded under ulimit -v $limit_kib, one missing; every dot" \
  "kept; screenshots kept at $out/tavrolin_memory.png and" \
  "$out/tavrolin_memory_message_1.png, _2.png"
