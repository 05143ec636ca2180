#!/usr/bin/env bash
# Starts the check program under Xvfb on a copy of a sample layout (two photos), lets it drag the
# first dot of the active picture window with the move-dots tool and save, and checks that the
# saved layout holds the dot at its new place. The screenshots before and after the drag stay in
# the output folder.
# Usage: xvfb_drag_test.sh CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program layout out -- "$@"
mkdir -p "$scratch/work"
cp "$layout" "$scratch/work/"
for picture in $(grep -o '<morph [^>]*>' "$layout" | grep -o 'pic[12]="[^"]*"' | cut -d'"' -f2); do
  cp "$(dirname "$layout")/$picture" "$scratch/work/"
done
copy="$scratch/work/$(basename "$layout")"
quiet_settings viewtabs=1362

rm -f "$out/drag_before.png" "$out/drag_after.png"
report="$(xvfb_program 60 TAVROLIN_DRAG_CHECK="$out" "$program" "$copy")"
echo "$report"
grep -q "^before: saved" <<<"$report"
grep -q "^after: saved" <<<"$report"
grep -q "^saved: yes" <<<"$report"
test -s "$out/drag_before.png"
test -s "$out/drag_after.png"

# The first dot of the original and of the saved layout, on the side that was dragged.
read -r side dx dy <<<"$(sed -n 's/^expected: side \([01]\) moved by \([-0-9.]*\),\([-0-9.]*\)$/\1 \2 \3/p' <<<"$report")"
n=$((side + 1))
first_dot() { grep -m1 -o "<dot [^>]*>" "$1" | grep -o "[xy]$n=\"[-0-9.]*\"" | cut -d'"' -f2 | tr '\n' ' '; }
read -r x0 y0 <<<"$(first_dot "$layout")"
read -r x1 y1 <<<"$(first_dot "$copy")"
echo "dot 0 on side $side: ($x0, $y0) -> ($x1, $y1), expected a move of ($dx, $dy)"
awk -v x0="$x0" -v y0="$y0" -v x1="$x1" -v y1="$y1" -v dx="$dx" -v dy="$dy" 'BEGIN {
  ex = x1 - x0 - dx; ey = y1 - y0 - dy
  if (ex < 0) ex = -ex
  if (ey < 0) ey = -ey
  # Truncation to view pixels at the press and the move costs at most a picture pixel or two.
  exit !(ex <= 2 && ey <= 2 && (x1 != x0 || y1 != y0))
}'
echo "screenshots kept at $out/drag_before.png and $out/drag_after.png"
