#!/usr/bin/env bash
# A second start with a layout path while the program runs: the second start hands the path to
# the first and exits at once; the first opens the layout (its window then lists both pictures).
# The first start is the check program, which reports its windows; the second the program itself.
# The running copy is greeted by the start-up wizard, which gives way to the handed-over layout;
# in a second run it shows the About box, and the handed-over layout opens once that closes (the
# status bar says so meanwhile); in a third its own layout names a picture that is not there, and
# a layout handed over while "locate the picture?" shows, before the window is up, opens once the
# question is answered; in a fourth the File menu is open from the menu bar, the pointer on an
# item, and the handed-over layout opens once the menu closes (the status bar names the menu
# meanwhile, beside the item's tip). The layouts lie in a folder named in Latin-1, given on the
# command line and handed over as bytes.
# Usage: xvfb_second_start_test.sh PROGRAM CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program check layout out -- "$@"
latin1="$scratch/caf"$'\xe9'
mkdir "$latin1"
cp "$layout" "$latin1/handed-over.tvl"
cp "$(dirname "$layout")"/*.jpg "$latin1/"
cp "$layout" "$scratch/plain.tvl"
cp "$(dirname "$layout")"/*.jpg "$scratch/"
mkdir "$scratch/missing"
cp "$layout" "$scratch/missing/own.tvl"
cp "$(dirname "$layout")/cat.jpg" "$scratch/missing/"
shot="$out/tavrolin_second_start.png"
rm -f "${shot%.png}"*.png

cat >"$scratch/both.sh" <<'INNER'
set -euo pipefail
program="$1"; check="$2"; scratch="$3"; shot="$4"; latin1="$5"
# wait_for comes from xvfb_common.sh.
second_start() {
  local start=$(date +%s%N)
  timeout 60 "$program" "$@" >"$scratch/second.out" 2>&1 \
    || { echo "second start failed: $(head -c 300 "$scratch/second.out")"; return 1; }
  echo "second start returned after $(( ($(date +%s%N) - start) / 1000000 )) ms"
}

# The start-up wizard greets the running copy, as it does every start from the menu.
TAVROLIN_START_SCREENSHOT="$shot" TAVROLIN_START_MESSAGES=1 TAVROLIN_START_CHECK_MS=30000 \
  TAVROLIN_START_REPORT_AFTER="$scratch/done" "$check" >"$scratch/first.out" &
first=$!
wait_for '[ -S "$scratch/run/tavrolin.socket" ]'
wait_for 'xwininfo -root -tree | grep -q "Layout Wizard"'
second_start "$latin1/handed-over.tvl"
# A name longer than the system takes is refused by the running copy at once, in a message that
# shows the name shortened; the start that handed it over ends as usual.
long="$scratch/$(head -c 100000 /dev/zero | tr '\0' x)/layout.tvl"
timeout 60 "$program" "$long" >"$scratch/third.out" 2>&1 \
  || { echo "a start with a too long name failed: $(head -c 300 "$scratch/third.out")"; exit 1; }
wait_for 'grep -q "^message: " "$scratch/first.out"'
touch "$scratch/done"
wait $first

# The About box is open in the running copy, which opened its layout from its command line.
TAVROLIN_START_SCREENSHOT="${shot%.png}_dialog.png" TAVROLIN_START_CHECK_MS=30000 \
  TAVROLIN_START_DIALOG_UNTIL="$scratch/close-dialog" \
  TAVROLIN_START_REPORT_AFTER="$scratch/close-dialog" \
  "$check" "$latin1/handed-over.tvl" >"$scratch/dialog.out" &
first=$!
wait_for '[ -S "$scratch/run/tavrolin.socket" ]'
wait_for 'xwininfo -root -tree | grep -q "About"'
second_start "$scratch/plain.tvl"
touch "$scratch/close-dialog"
wait $first

# The running copy's own layout lacks a picture: the question shows before the window does.
TAVROLIN_START_SCREENSHOT="${shot%.png}_prompt.png" TAVROLIN_START_MESSAGES=1 \
  TAVROLIN_START_ANSWER_AFTER="$scratch/answer" TAVROLIN_START_CHECK_MS=30000 \
  TAVROLIN_START_REPORT_AFTER="$scratch/answer" \
  "$check" "$scratch/missing/own.tvl" >"$scratch/prompt.out" &
first=$!
wait_for 'grep -q "^message: .*astronaut.jpg" "$scratch/prompt.out"'
second_start "$scratch/plain.tvl"
touch "$scratch/answer"
wait $first

# The File menu is open in the running copy, the pointer on one of its items.
TAVROLIN_START_SCREENSHOT="${shot%.png}_menu.png" TAVROLIN_START_CHECK_MS=30000 \
  TAVROLIN_START_MENU_UNTIL="$scratch/close-menu" \
  TAVROLIN_START_REPORT_AFTER="$scratch/close-menu" \
  "$check" "$latin1/handed-over.tvl" >"$scratch/menu.out" &
first=$!
wait_for 'grep -q "^menu: held open" "$scratch/menu.out"'
second_start "$scratch/plain.tvl"
touch "$scratch/close-menu"
wait $first
INNER
printf '%s\n' "[General]" "beginnermode=0" "dontaskforemail=1" "onstartup=2" "showtutorial=0" \
  >"$settings_file"
xvfb_program 120 bash "$scratch/both.sh" "$program" "$check" "$scratch" "$shot" "$latin1" \
  | tee "$scratch/starts.out"
report="$(cat "$scratch/first.out")"
echo "$report"
grep -q "^screenshot: saved" <<<"$report"
grep -Eq "^pictures: 2: .*Starting Picture - astronaut.jpg" <<<"$report" \
  || { echo "the first start did not open the layout"; exit 1; }
grep -Eq "^pictures: 2: .*Ending Picture - cat.jpg" <<<"$report"
grep -q "^modal: none$" <<<"$report" || { echo "the start-up wizard did not give way"; exit 1; }
grep -aqxF "layout: $latin1/handed-over.tvl" <<<"$report" \
  || { echo "the handed-over layout in the Latin-1 folder did not open"; exit 1; }
told="$(grep "^message: " <<<"$report" || true)"
grep -Eq "^message: The layout  $scratch/x+.*x+/layout\.tvl  cannot be opened: File name too long\.$" \
  <<<"$told" && [ "${#told}" -lt 1000 ] \
  || { echo "the too long name was not refused in a short message: ${told:0:300}"; exit 1; }

report="$(cat "$scratch/dialog.out")"
echo "$report"
grep -aqxF "dialog closed: $latin1/handed-over.tvl" <<<"$report" \
  || { echo "the layout named on the command line did not open, or another opened under the dialog"; exit 1; }
grep -aqxF "layout: $scratch/plain.tvl" <<<"$report" \
  || { echo "the layout handed over while the dialog was open did not open after it"; exit 1; }
grep -q "^modal: none$" <<<"$report"
grep -Eq "^pictures: 2: .*Starting Picture - astronaut.jpg" <<<"$report"
grep -qxF "status: Opens when this dialog closes: plain.tvl" <<<"$report" \
  || { echo "the status bar did not say that the handed-over layout waits for the dialog"; exit 1; }

report="$(cat "$scratch/prompt.out")"
echo "$report"
grep -q "^message: .*astronaut.jpg.*locate the picture yourself?" <<<"$report"
grep -aqxF "layout: $scratch/plain.tvl" <<<"$report" \
  || { echo "the layout handed over while the start-up asked did not open"; exit 1; }
grep -q "^modal: none$" <<<"$report"

report="$(cat "$scratch/menu.out")"
echo "$report"
grep -aqxF "menu closed: $latin1/handed-over.tvl" <<<"$report" \
  || { echo "the layout named on the command line did not open, or another opened under the menu"; exit 1; }
grep -aqxF "layout: $scratch/plain.tvl" <<<"$report" \
  || { echo "the layout handed over while the menu was open did not open after it"; exit 1; }
grep -qxF "status: Opens when the File menu closes: plain.tvl" <<<"$report" \
  || { echo "the status bar did not name the menu that the handed-over layout waits for"; exit 1; }
grep -q "^tip: ." <<<"$report" || { echo "no tip showed for the item under the pointer"; exit 1; }
grep -qxF "note: whole" <<<"$report" \
  || { echo "the note of the waiting layout was not in sight beside the tip"; exit 1; }
echo "screenshots kept at $shot, ${shot%.png}_dialog.png, ${shot%.png}_prompt.png and" \
  "${shot%.png}_menu_waiting.png"
