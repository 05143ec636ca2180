#!/usr/bin/env bash
# Starts the check program under Xvfb with a sample layout on its command line (beginner mode
# off, no start-up dialogs) and checks that both pictures open side by side in two tab groups,
# the timeline docked at the bottom and the preview at the right. The screenshot stays in the
# output folder. A second start with a language file that cannot be read shows which file and why.
# Usage: xvfb_layout_test.sh CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program layout out -- "$@"
quiet_settings viewtabs=1362

shot="$out/tavrolin_layout.png"
rm -f "$shot"
report="$(xvfb_program 60 TAVROLIN_START_SCREENSHOT="$shot" "$program" "$layout")"
echo "$report"
grep -q "^screenshot: saved" <<<"$report"
grep -Eq "^pictures: 2: .*Starting Picture.*\(group 0\)" <<<"$report"
grep -Eq "^pictures: 2: .*Ending Picture.*\(group 1\)" <<<"$report"
grep -q "^timeline: bottom$" <<<"$report"
grep -q "^preview: right$" <<<"$report"
test -s "$shot"
echo "screenshot kept at $shot"

# A language file that cannot be read: once the window is up the user is told which file, the
# system's reason and that the built-in texts show instead; the layout opens all the same.
mkdir -p "$scratch/language.txt"
quiet_settings viewtabs=1362 "languagefile=$scratch/language.txt"
shot="$out/tavrolin_layout_language_failure.png"
rm -f "$shot" "${shot%.png}_message.png"
report="$(xvfb_program 60 TAVROLIN_START_SCREENSHOT="$shot" TAVROLIN_START_MESSAGES=1 \
  "$program" "$layout")"
echo "$report"
grep -Eq "^message: Unable to open the file\. +$scratch/language\.txt +Reason: Is a directory +This language file is not used; .* shows its built-in English texts instead\.$" <<<"$report"
grep -Eq "^pictures: 2: .*Starting Picture.*\(group 0\)" <<<"$report"
test -s "${shot%.png}_message.png"
echo "message screenshot kept at ${shot%.png}_message.png"
