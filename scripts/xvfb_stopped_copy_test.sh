#!/usr/bin/env bash
# A running copy that does not answer (stopped with SIGSTOP): a second start with a layout says
# so and opens the layout in a window of its own, leaving the stopped copy's lock and socket
# alone; once that copy runs again, a third start hands over to it as usual.
# Usage: xvfb_stopped_copy_test.sh PROGRAM CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program check layout out -- "$@"
quiet_settings
shot="$out/tavrolin_stopped_copy.png"
rm -f "$shot" "${shot%.png}_message.png"

cat >"$scratch/copies.sh" <<'INNER'
set -euo pipefail
program="$1"; check="$2"; layout="$3"; scratch="$4"; shot="$5"
# The first copy reports its windows once it runs again and the third start has handed over to
# it: the hand-over that the second start gave up on must not have opened the layout in it too.
TAVROLIN_START_SCREENSHOT="$scratch/first.png" TAVROLIN_START_CHECK_MS=100000 \
  TAVROLIN_START_REPORT_AFTER="$scratch/third-done" "$check" >"$scratch/first.out" 2>&1 &
first=$!
trap 'kill -CONT $first 2>/dev/null || true; kill $first 2>/dev/null || true' EXIT
# wait_for comes from xvfb_common.sh.
wait_for '[ -S "$scratch/run/tavrolin.socket" ]' || { echo "the first copy never listened"; exit 1; }
kill -STOP $first
echo "first copy $first stopped"
start=$(date +%s%N)
TAVROLIN_START_SCREENSHOT="$shot" TAVROLIN_START_MESSAGES=1 TAVROLIN_START_CHECK_MS=3000 \
  timeout 60 "$check" "$layout" >"$scratch/second.out" 2>&1 || true
echo "second start ended after $(( ($(date +%s%N) - start) / 1000000 )) ms"
cat "$scratch/second.out"
[ "$(head -n 1 "$scratch/run/tavrolin.lock")" = "$first" ] \
  || { echo "the stopped copy lost its lock: $(cat "$scratch/run/tavrolin.lock")"; exit 1; }
[ -S "$scratch/run/tavrolin.socket" ] || { echo "the stopped copy lost its socket"; exit 1; }
kill -CONT $first
timeout 60 "$program" >"$scratch/third.out" 2>&1 \
  || { echo "a third start did not hand over to the first copy: $(cat "$scratch/third.out")"; exit 1; }
echo "a third start handed over to the first copy again"
touch "$scratch/third-done"
wait $first
echo "the first copy, after running again:"
cat "$scratch/first.out"
grep -q "^screenshot: saved" "$scratch/first.out" || { echo "the first copy did not report"; exit 1; }
! grep -q "Starting Picture" "$scratch/first.out" \
  || { echo "the first copy opened the layout that the second start opened itself"; exit 1; }
echo "the first copy left the given-up hand-over alone"
INNER
xvfb_program 120 bash "$scratch/copies.sh" "$program" "$check" "$layout" "$scratch" "$shot" \
  | tee "$scratch/report"
report="$(cat "$scratch/report")"
grep -q "^a third start handed over" <<<"$report"
grep -q "^the first copy left the given-up hand-over alone" <<<"$report"
pid="$(sed -n 's/^first copy \([0-9]*\) stopped$/\1/p' <<<"$report")"
grep -q "^message: The copy of Tavrolin that is already running (process $pid) does not answer" \
  <<<"$report" || { echo "the second start did not say that the running copy does not answer"; exit 1; }
grep -Eq "^pictures: 2: .*Starting Picture - astronaut.jpg" <<<"$report" \
  || { echo "the second start did not open the layout itself"; exit 1; }
echo "screenshots kept at $shot and ${shot%.png}_message.png"
