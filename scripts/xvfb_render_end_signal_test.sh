#!/usr/bin/env bash
# A render ended from outside, as a logout or the session's end ends it: SIGTERM to the program,
# SIGHUP to its process group. The program cancels the render as Cancel does and ends within a
# few seconds as the signal ends it; no hidden file of the render is left in its folder, and the
# older files it was to replace keep their bytes. For an AVI of 1210 frames and as many PNG
# stills, each ended once a megabyte is written, seconds before the render would end.
# Usage: xvfb_render_end_signal_test.sh JOURNEY_PROGRAM SAMPLES_FOLDER OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program samples out -- "$@"
quiet_settings

# Run on the X server: starts the program in a process group of its own, waits until its render
# has written the bytes asked for into hidden files, sends the signal to the program or to its
# group, and tells the program's exit status and how long it took to end.
# Usage: end_mid_render.sh FOLDER BYTES SIGNAL proc|group LOG PROGRAM [ARGUMENTS ...]
cat >"$scratch/end_mid_render.sh" <<'END'
set -euo pipefail
folder="$1" bytes="$2" signal="$3" target="$4" log="$5"
shift 5
setsid "$@" >"$log" 2>&1 &
pid=$!
hidden_bytes() {
  find "$folder" -name '.*.tmp' -type f -printf '%s\n' 2>/dev/null | awk '{s += $1} END {print s + 0}'
}
# Looked at often: the signal comes long before the render could end, however busy the machine.
for _ in $(seq 3000); do
  [ "$(hidden_bytes)" -lt "$bytes" ] && kill -0 "$pid" 2>/dev/null || break
  sleep 0.02
done
kill -0 "$pid" 2>/dev/null || { cat "$log"; echo "the program ended before the signal"; exit 1; }
written="$(hidden_bytes)"
[ "$written" -ge "$bytes" ] || { cat "$log"; echo "no render under way after a minute"; exit 1; }
echo "hidden bytes written at the signal: $written"
started=$(date +%s%N)
if [ "$target" = group ]; then kill -s "$signal" -- "-$pid"; else kill -s "$signal" "$pid"; fi
status=0
wait "$pid" || status=$?
echo "exit status $status after $((($(date +%s%N) - started) / 1000000)) ms"
END

# What a folder holds, each file with the digest of its bytes.
folder_state() {
  (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}

# end_case NAME TYPE FILE OLDER SIGNAL TARGET: a layout rendering 1210 frames to FILE of TYPE, over
# the older files OLDER (paths in the layout's folder), ended by SIGNAL once a megabyte is written.
end_case() {
  local name="$1" type="$2" file="$3" older="$4" signal="$5" target="$6"
  local folder="$scratch/$name" log="$out/$name.log" number
  number=$(kill -l "$signal")
  mkdir -p "$folder"
  cp "$samples/cat.jpg" "$folder/"
  sed -e "s|<output type=\"prompt\" codec=\"\" file=\"cat-wide-eyes.gif\"/>|<output type=\"$type\" codec=\"\" file=\"$file\"/>|" \
    -e 's|<frames morph="30"|<frames morph="1200"|' \
    -e 's|</morphs>|</morphs><control><automatic_render value="1"/></control>|' \
    "$samples/cat-wide-eyes.tvl" >"$folder/automatic.tvl"
  grep -q "file=\"$file\"" "$folder/automatic.tvl"
  grep -q 'morph="1200"' "$folder/automatic.tvl"
  for path in $older; do
    mkdir -p "$(dirname "$folder/$path")"
    head -c 5000 /dev/urandom >"$folder/$path"
  done
  local before
  before="$(folder_state "$folder")"
  xvfb_program 120 bash "$scratch/end_mid_render.sh" "$folder" $((1 << 20)) "$signal" "$target" \
    "$log" env TAVROLIN_JOURNEY_OUT="$out/$name" TAVROLIN_JOURNEY_ACCEPT_RENDER="$file" \
    TAVROLIN_JOURNEY_REPLACE=1 "$program" "$folder/automatic.tvl" | tee "$out/$name.result"
  local status took
  status="$(sed -n 's/^exit status \([0-9]*\) after .*/\1/p' "$out/$name.result")"
  took="$(sed -n 's/^exit status [0-9]* after \([0-9]*\) ms$/\1/p' "$out/$name.result")"
  [ "$status" = $((128 + number)) ] \
    || { cat "$log"; echo "$name: exit status ${status:-none}, not that of SIG$signal"; exit 1; }
  # The program waits for the render at most 2 s; the rest is slack for a busy machine.
  [ "$took" -lt 4000 ] || { echo "$name: took $took ms to end"; exit 1; }
  local after
  after="$(folder_state "$folder")"
  if [ "$after" != "$before" ]; then
    echo "$name: the folder changed:"
    diff <(echo "$before") <(echo "$after") || true
    ls -laR "$folder"
    exit 1
  fi
  if [ -n "$(find "$folder" -name '.*')" ]; then
    echo "$name: hidden files were left:"; find "$folder" -name '.*'; exit 1
  fi
  rm -rf "$folder"
  echo "$name: ended by SIG$signal in $took ms; nothing hidden left, older files kept"
}

stills="seq/f0001.png seq/f0002.png seq/f0600.png seq/f1210.png"
end_case avi_term uavi result.avi result.avi TERM proc
end_case avi_hup uavi result.avi result.avi HUP group
end_case stills_term png seq/f.png "$stills" TERM proc
end_case stills_hup png seq/f.png "$stills" HUP group
