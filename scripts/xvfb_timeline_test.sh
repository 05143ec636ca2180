#!/usr/bin/env bash
# Starts the check program under Xvfb with a layout of three morphs made from the sample
# pictures, lets it start the preview playing, and checks that the timeline strip shows a
# button per morph and thumbnail buttons for the columns, and that the preview has drawn frames
# and moved on while playing. The screenshot stays in the output folder.
# Usage: xvfb_timeline_test.sh CHECK_PROGRAM SAMPLES_FOLDER OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program samples out -- "$@"
mkdir -p "$scratch/layout"
quiet_settings viewtabs=1362
cp "$samples/astronaut.jpg" "$samples/cat.jpg" "$scratch/layout/"
cat >"$scratch/layout/three-morphs.tvl" <<'TVL'
<?xml version="1.0" encoding="utf-8"?>
<ilos_tavrolin_layout xmlns:ilos_tavrolin_layout="https://www.ilos-tavrolin.example/">
	<options>
		<version value="3.16"/>
		<size width="450" height="300"/>
		<fps value="25"/>
		<output type="prompt" codec="" file="three-morphs.avi"/>
	</options>
	<morphs>
		<morph pic1="astronaut.jpg" pic2="cat.jpg">
			<options><frames morph="20" pic1="2" pic2="2"/></options>
			<dots>
				<dot x1="178" y1="155" x2="170" y2="110"/>
				<dot x1="272" y1="158" x2="318" y2="135"/>
				<dot x1="225" y1="272" x2="260" y2="288"/>
			</dots>
		</morph>
		<morph type="warp" pic1="cat.jpg" pic2="cat.jpg">
			<options><frames morph="20" pic1="2" pic2="2"/></options>
		</morph>
		<morph pic1="cat.jpg" pic2="astronaut.jpg">
			<options><frames morph="20" pic1="2" pic2="2"/></options>
		</morph>
	</morphs>
</ilos_tavrolin_layout>
TVL

shot="$out/tavrolin_timeline.png"
rm -f "$shot"
report="$(xvfb_program 60 TAVROLIN_START_SCREENSHOT="$shot" TAVROLIN_START_PLAY=1 \
  TAVROLIN_START_CHECK_MS=2500 "$program" "$scratch/layout/three-morphs.tvl")"
echo "$report"
grep -q "^screenshot: saved" <<<"$report"
grep -q "^timeline: bottom$" <<<"$report"
grep -q "^preview: right$" <<<"$report"
grep -Eq "^timeline strip: 3 morph buttons, [4-9] column buttons with thumbnails$" <<<"$report"
drawn="$(sed -n 's/^preview: playing, \([0-9]*\) frames drawn$/\1/p' <<<"$report")"
test -n "$drawn"
test "$drawn" -ge 10
test -s "$shot"
echo "screenshot kept at $shot"
