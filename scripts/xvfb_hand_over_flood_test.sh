#!/usr/bin/env bash
# A process of the user's holds 1,000 hand-over connections to the running copy open (each told
# Ready, never saying Go, made again when dropped) under the desktop's usual limit of 1,024
# descriptors, soft and hard. The copy serves a few of them at a time and keeps descriptors back:
# a render of many stills writes every still, and the program quits normally after it; idle, the
# window paints, a menu opens, and the copy holds no more descriptors than the hand-overs it
# serves; once the flood ends, a later start hands its layout over at once. Started with a soft
# limit under the hard one, the program raises it to the hard one, and the same flood changes
# nothing either.
# Usage: xvfb_hand_over_flood_test.sh PROGRAM CHECK_PROGRAM JOURNEY_PROGRAM FLOOD_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program check journey flood layout out -- "$@"
held=1000
stills=400
hard="$(ulimit -Hn)"
[ "$hard" = unlimited ] || [ "$hard" -ge 4096 ] \
  || { echo "skipped: the hard limit of descriptors ($hard) leaves no room for the flood"; exit 77; }
quiet_settings
rm -f "$out"/tavrolin_flood_*.png

# The sample at a tiny size, rendering itself to PNG stills as soon as it opens.
mkdir -p "$scratch/render" "$scratch/idle"
cp "$(dirname "$layout")"/*.jpg "$scratch/render/"
cp "$(dirname "$layout")"/*.jpg "$scratch/idle/"
cp "$layout" "$scratch/idle/idle.tvl"
cp "$layout" "$scratch/idle/handed.tvl"
sed -e 's|<size width="450" height="300"/>|<size width="48" height="32"/>|' \
    -e 's|<output type="prompt" codec="" file="astronaut-to-cat.avi"/>|<output type="png" codec="" file="flood-still.png"/>|' \
    -e "s|<frames morph=\"50\" pic1=\"10\" pic2=\"10\"/>|<frames morph=\"$stills\" pic1=\"0\" pic2=\"0\"/>|" \
    -e 's|</morphs>|</morphs><control><automatic_render value="1"/></control>|' \
    "$layout" >"$scratch/render/render.tvl"
grep -q "morph=\"$stills\"" "$scratch/render/render.tvl"

cat >"$scratch/flooded.sh" <<'INNER'
set -euo pipefail
program="$1"; check="$2"; journey="$3"; flood="$4"; scratch="$5"; out="$6"; held="$7"
socket="$scratch/run/tavrolin.socket"
flood_pid=""
copy=""
# Whatever went wrong, nothing this script started outlives it.
trap 'kill $flood_pid $copy 2>/dev/null || true' EXIT
# Starts the flood, which waits for the socket itself; it has room for its own connections.
start_flood() {
  (ulimit -n $((held + 64)); exec "$flood" "$socket" "$held") >"$scratch/flood.out" 2>&1 &
  flood_pid=$!
}
end_flood() {
  kill "$flood_pid"
  wait "$flood_pid" 2>/dev/null || true
  flood_pid=""
}
flooded() { tail -n 1 "$scratch/flood.out" 2>/dev/null | grep -q "^connected $held,"; }
descriptors() { ls "/proc/$1/fd" 2>/dev/null | wc -l; }
# run LIMITS NAME PROGRAM ARGUMENTS...: the program with those descriptor limits (as `ulimit`
# takes them), its output into NAME.out, as a job of its own.
run() {
  local limits="$1" name="$2"
  shift 2
  (ulimit $limits; exec "$@") >"$scratch/$name.out" 2>&1 &
  copy=$!
}

for limits in "-n 1024" "-S -n 1024"; do
  part="${limits// /}"
  rm -f "$scratch/render"/flood-still*.png "$scratch/render/render-now"
  # A render of many stills while the flood goes on: the render's question is answered once the
  # flood holds all its connections.
  start_flood
  TAVROLIN_JOURNEY_OUT="$scratch" TAVROLIN_JOURNEY_ACCEPT_RENDER=flood-still \
    TAVROLIN_JOURNEY_ANSWER_AFTER="$scratch/render/render-now" \
    run "$limits" "render$part" "$journey" "$scratch/render/render.tvl"
  wait_for flooded
  echo "$part render: soft limit $(awk '/Max open files/ {print $4 " of " $5}' "/proc/$copy/limits")"
  echo "$part render: $(descriptors "$copy") descriptors while flooded"
  touch "$scratch/render/render-now"
  if wait "$copy"; then echo "$part render: quit normally"; else echo "$part render: ended with $?"; fi
  copy=""
  grep -v "^start-up to a shown" "$scratch/render$part.out" | sed "s/^/$part render: /"
  end_flood
  echo "$part render: $(ls "$scratch/render" | grep -c '^flood-still.*\.png$') stills"

  # Idle: a menu opens while the flood goes on.
  start_flood
  TAVROLIN_START_SCREENSHOT="$out/tavrolin_flood$part.png" TAVROLIN_START_CHECK_MS=60000 \
    TAVROLIN_START_MENU_AFTER="$scratch/idle/menu-now" \
    TAVROLIN_START_REPORT_AFTER="$scratch/idle/report-now" \
    run "$limits" "idle$part" "$check" "$scratch/idle/idle.tvl"
  wait_for flooded
  wait_for 'xwininfo -root -tree | grep -q "Tavrolin Photo Morpher"'
  echo "$part idle: $(descriptors "$copy") descriptors while flooded"
  touch "$scratch/idle/menu-now"
  wait_for 'grep -q "^menu: " "$scratch/idle$part.out"' || true
  echo "$part idle: $(descriptors "$copy") descriptors while flooded, the menu shown"
  end_flood
  # Once the flood is over, a later start hands its layout over; the report waits for what is
  # handed over, and shoots the window. The bound only keeps a start that never hands over from
  # hanging the test: on a loaded machine the copy may still be hearing the flood's connections
  # drop.
  if timeout 60 "$program" "$scratch/idle/handed.tvl" >"$scratch/later.out" 2>&1; then
    echo "$part idle: the later start handed over"
  else
    echo "$part idle: the later start did not hand over: $(head -c 300 "$scratch/later.out")"
  fi
  touch "$scratch/idle/report-now"
  if wait "$copy"; then echo "$part idle: quit normally"; else echo "$part idle: ended with $?"; fi
  copy=""
  sed "s/^/$part idle: /" "$scratch/idle$part.out"
  rm -f "$scratch/idle/menu-now" "$scratch/idle/report-now"
done
INNER

xvfb_program 300 bash "$scratch/flooded.sh" "$program" "$check" "$journey" "$flood" "$scratch" \
  "$out" "$held" | tee "$scratch/report"
report="$(cat "$scratch/report")"
for part in -n1024 -S-n1024; do
  grep -q "^$part render: quit normally$" <<<"$report" \
    || { echo "$part: the program rendering under the flood did not quit normally"; exit 1; }
  grep -q "^$part render: $stills stills$" <<<"$report" \
    || { echo "$part: the render under the flood did not write every still"; exit 1; }
  grep -q "^$part idle: screenshot: saved$" <<<"$report" \
    || { echo "$part: no screenshot of the window under the flood"; exit 1; }
  grep -q "^$part idle: menu: shown, [1-9][0-9]* entries$" <<<"$report" \
    || { echo "$part: no menu opened under the flood"; exit 1; }
  grep -q "^$part idle: the later start handed over$" <<<"$report" \
    || { echo "$part: after the flood a later start did not hand over"; exit 1; }
  grep -aqxF -e "$part idle: layout: $scratch/idle/handed.tvl" <<<"$report" \
    || { echo "$part: after the flood the copy did not open the handed-over layout"; exit 1; }
  grep -q "^$part idle: quit normally$" <<<"$report" \
    || { echo "$part: the idle program did not quit normally"; exit 1; }
done
# The copy raised its soft limit to the hard one; the flood took no more than the hand-overs it
# serves at once (32) from the room under 1,024.
grep -q "^-S-n1024 render: soft limit $hard of $hard$" <<<"$report" \
  || { echo "the program did not raise its soft limit of descriptors to the hard one"; exit 1; }
for line in $(grep -o -e "^-n1024 [a-z]*: [0-9]* descriptors" <<<"$report" | awk '{print $3}'); do
  [ "$line" -lt 400 ] || { echo "the flood took $line descriptors of the copy's"; exit 1; }
done
echo "screenshots kept in $out"
