#!/usr/bin/env bash
# A second start with a layout path while the program runs: the second start hands the path to
# the first and exits at once; the first opens the layout (its window then lists both pictures).
# The first start is the check program, which reports its windows; the second the program itself.
# Usage: xvfb_second_start_test.sh PROGRAM CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program check layout out -- "$@"
quiet_settings
cp "$layout" "$scratch/handed-over.tvl"
cp "$(dirname "$layout")"/*.jpg "$scratch/"
shot="$out/tavrolin_second_start.png"
rm -f "$shot"

cat >"$scratch/both.sh" <<'INNER'
set -euo pipefail
program="$1"; check="$2"; scratch="$3"; shot="$4"
TAVROLIN_START_SCREENSHOT="$shot" TAVROLIN_START_MESSAGES=1 TAVROLIN_START_CHECK_MS=8000 \
  "$check" >"$scratch/first.out" &
first=$!
# The first start listens once its window is up.
for _ in $(seq 50); do
  ls "$scratch/run" | grep -q . && break
  sleep 0.1
done
sleep 1
start=$(date +%s%N)
timeout 20 "$program" "$scratch/handed-over.tvl" >"$scratch/second.out" 2>&1 \
  || { echo "second start failed: $(cat "$scratch/second.out")"; kill $first; exit 1; }
echo "second start returned after $(( ($(date +%s%N) - start) / 1000000 )) ms"
# A name longer than the system takes is refused by the running copy at once, in a message that
# shows the name shortened; the start that handed it over ends as usual.
long="$scratch/$(head -c 100000 /dev/zero | tr '\0' x)/layout.tvl"
timeout 20 "$program" "$long" >"$scratch/third.out" 2>&1 \
  || { echo "a start with a too long name failed: $(head -c 300 "$scratch/third.out")"; kill $first; exit 1; }
wait $first
INNER
xvfb_program 90 bash "$scratch/both.sh" "$program" "$check" "$scratch" "$shot"
report="$(cat "$scratch/first.out")"
echo "$report"
grep -q "^screenshot: saved" <<<"$report"
grep -Eq "^pictures: 2: .*Starting Picture - astronaut.jpg" <<<"$report" \
  || { echo "the first start did not open the layout"; exit 1; }
grep -Eq "^pictures: 2: .*Ending Picture - cat.jpg" <<<"$report"
told="$(grep "^message: " <<<"$report" || true)"
grep -Eq "^message: The layout  $scratch/x+.*x+/layout\.tvl  cannot be opened: File name too long\.$" \
  <<<"$told" && [ "${#told}" -lt 1000 ] \
  || { echo "the too long name was not refused in a short message: ${told:0:300}"; exit 1; }
echo "screenshot kept at $shot"
