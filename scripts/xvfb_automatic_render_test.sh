#!/usr/bin/env bash
# A layout that asks to be rendered as soon as it opens: the program asks first, naming the
# file, and after the answer No nothing is written. The same layout in a folder whose name is not
# UTF-8 ("caf\xe9", Latin-1), answered Yes, writes the animation it names there. After a failed
# render, its box answered, and a SIGTERM, the next start asks again, also with a key held down.
# Usage: xvfb_automatic_render_test.sh JOURNEY_PROGRAM SAMPLES_FOLDER OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program samples out -- "$@"
mkdir -p "$scratch/layout"
quiet_settings
cp "$samples/cat.jpg" "$scratch/layout/"
sed -e 's|<output type="prompt" codec="" file="cat-wide-eyes.gif"/>|<output type="agif" codec="" file="asked-for.gif"/>|' \
    -e 's|</morphs>|</morphs><control><automatic_render value="1"/></control>|' \
    "$samples/cat-wide-eyes.tvl" >"$scratch/layout/automatic.tvl"
grep -q 'automatic_render' "$scratch/layout/automatic.tvl"
grep -q 'asked-for.gif' "$scratch/layout/automatic.tvl"

xvfb_program 120 TAVROLIN_JOURNEY_OUT="$out" TAVROLIN_JOURNEY_DECLINE_RENDER="asked-for.gif" \
  "$program" "$scratch/layout/automatic.tvl" \
  | tee "$out/automatic_render.log"
if ls "$scratch/layout" | grep -q '^asked-for\|^\.asked-for'; then
  echo "declining the automatic render still wrote: $(ls -a "$scratch/layout")"; exit 1
fi
echo "declined: nothing written"

latin1="$scratch/caf"$'\xe9'
mkdir "$latin1"
cp "$scratch/layout/cat.jpg" "$scratch/layout/automatic.tvl" "$latin1/"
mkdir -p "$out/latin1"
xvfb_program 120 TAVROLIN_JOURNEY_OUT="$out/latin1" TAVROLIN_JOURNEY_ACCEPT_RENDER="asked-for.gif" \
  "$program" "$latin1/automatic.tvl" \
  | tee "$out/latin1/automatic_render.log"
frames="$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
  -of csv=p=0 "$latin1/asked-for.gif" || true)"
[ "${frames:-0}" -gt 1 ] \
  || { echo "the render in the Latin-1 folder wrote no animation: $(ls -a "$latin1")"; exit 1; }
echo "rendered in the Latin-1 folder: $frames frames"

# The render agreed to fails (its folder was removed once the question showed) and says so in a
# box, which is answered; then the copy is ended by SIGTERM, as at logout: the next start of the
# layout asks again.
ended="$scratch/ended"
mkdir -p "$ended/sub" "$out/ended"
cp "$scratch/layout/cat.jpg" "$ended/"
sed -e 's|file="asked-for.gif"|file="sub/asked-for.gif"|' \
  "$scratch/layout/automatic.tvl" >"$ended/automatic.tvl"
xvfb_program 120 TAVROLIN_JOURNEY_OUT="$out/ended" TAVROLIN_JOURNEY_ACCEPT_RENDER="asked-for.gif" \
  TAVROLIN_JOURNEY_ANSWER_AFTER="$ended/answer" TAVROLIN_JOURNEY_END_BY_SIGTERM=1 \
  "$program" "$ended/automatic.tvl" >"$out/ended/first.log" 2>&1 &
first=$!
# Waits while the first copy runs for the command given to succeed.
wait_while_first_runs() {
  for _ in $(seq 1200); do
    "$@" && return 0
    kill -0 "$first" 2>/dev/null || break
    sleep 0.1
  done
  cat "$out/ended/first.log"; echo "never: $*"; exit 1
}
# The question is shot once it shows.
wait_while_first_runs test -e "$out/ended/journey_01_automatic_render_question.png"
rm -r "$ended/sub"
touch "$ended/answer"
wait_while_first_runs grep -q '^ready for SIGTERM: ' "$out/ended/first.log"
kill -TERM "$(sed -n 's/^ready for SIGTERM: //p' "$out/ended/first.log")"
wait "$first" || true
cat "$out/ended/first.log"
grep -q "Unable to write\|Unable to open" "$out/ended/first.log" \
  || { echo "the render did not fail with a box"; exit 1; }
mkdir "$ended/sub"
# The next start finds Return held down on its display, as a program that drives the keyboard
# leaves it when it ends between a key's press and its release (the box it answered closed on the
# press, and the release went to a window that was gone): the server repeats the key for as long
# as it runs. The question still shows and waits for its answer, and the window stays on the
# starting picture.
cat >"$scratch/with_return_held.sh" <<'HELD'
set -euo pipefail
answer="$1"
shift
xdotool keydown Return
"$@" &
started=$!
wait_for "[ -e \"$TAVROLIN_JOURNEY_OUT/journey_01_automatic_render_question.png\" ] ||
  ! kill -0 $started 2>/dev/null"
# Long past the server's delay before it repeats a key.
sleep 2
touch "$answer"
status=0
wait "$started" || status=$?
xdotool keyup Return
exit "$status"
HELD
mkdir -p "$out/ended/next"
xvfb_program 120 TAVROLIN_JOURNEY_OUT="$out/ended/next" TAVROLIN_JOURNEY_DECLINE_RENDER="asked-for.gif" \
  TAVROLIN_JOURNEY_ANSWER_AFTER="$ended/next-answer" \
  bash "$with_window_manager" bash "$scratch/with_return_held.sh" "$ended/next-answer" \
  "$program" "$ended/automatic.tvl" \
  | tee "$out/ended/next/next.log"
grep -q '^window at the answer: .*\[Starting Picture' "$out/ended/next/next.log" \
  || { echo "the held Return moved the window off the starting picture"; exit 1; }
echo "after a failed render and SIGTERM, the next start asked again, with Return held down"
