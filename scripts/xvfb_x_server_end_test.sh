#!/usr/bin/env bash
# The desktop session ends while two layouts that later starts handed over wait behind a dialog
# (the About box) in the running copy: its X server ends, and the copy with it ("The X11
# connection broke"), with no signal to act on. The next start, on an X server of its own, opens
# both layouts and names them in a message, and once it has opened them it keeps none of them.
# Where the copy could not keep them (the way to its state folder is open to other users), the
# next start names them with their whole paths, the file and why, and opens nothing.
# Usage: xvfb_x_server_end_test.sh PROGRAM CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program check layout out -- "$@"
quiet_settings
for name in first second; do cp "$layout" "$scratch/$name.tvl"; done
cp "$(dirname "$layout")"/*.jpg "$scratch/"
shot="$out/tavrolin_x_server_end.png"
rm -f "${shot%.png}"_*.png

cat >"$scratch/session.sh" <<'INNER'
set -euo pipefail
program="$1"; check="$2"; scratch="$3"; shot="$4"; round="$5"
# The About box stays open for as long as the copy runs.
TAVROLIN_START_SCREENSHOT="$shot" TAVROLIN_START_CHECK_MS=600000 \
  TAVROLIN_START_DIALOG_UNTIL="$scratch/never" "$check" >"$scratch/$round.out" 2>&1 &
copy=$!
trap 'kill $copy 2>/dev/null || true' EXIT
# wait_for comes from xvfb_common.sh.
wait_for 'xwininfo -root -tree | grep -q "About"'
for name in first second; do
  timeout 60 "$program" "$scratch/$name.tvl" >"$scratch/$name.out" 2>&1 \
    || { echo "the start with $name.tvl failed: $(head -c 300 "$scratch/$name.out")"; exit 1; }
done
wait_for 'grep -qxF "waiting: Opens when this dialog closes: first.tvl, second.tvl" "$scratch/$round.out"'
echo "$round: two layouts wait behind the About box"
kill "$XVFB_PID"
status=0
wait $copy || status=$?
echo "$round: the running copy ended with its X server, with status $status"
INNER

# session ROUND [NAME=value ...]: the running copy ends with its X server while the two layouts
# wait in it; then the next start, with no layout of its own, reports (into ROUND-next.out) once
# its message is answered and nothing waits any more.
session() {
  local round="$1"
  shift
  xvfb_program 120 "$@" bash "$scratch/session.sh" "$program" "$check" "$scratch" \
    "${shot%.png}_$round.png" "$round"
  cat "$scratch/$round.out"
  grep -q "X11 connection broke" "$scratch/$round.out" \
    || { echo "$round: the running copy did not end as its X server ended"; exit 1; }
  xvfb_program 120 "$@" TAVROLIN_START_SCREENSHOT="${shot%.png}_${round}_next.png" \
    TAVROLIN_START_MESSAGES=1 TAVROLIN_START_CHECK_MS=100000 \
    TAVROLIN_START_REPORT_AFTER="$scratch/first.tvl" "$check" >"$scratch/$round-next.out" 2>&1 \
    || true
  cat "$scratch/$round-next.out"
}

# Not kept: the home, where the state folder is, lies in a folder open to all.
open="$scratch/open"
mkdir -m 777 "$open"
session not_kept HOME="$open/home"
report="$(cat "$scratch/not_kept-next.out")"
# The reason names the first folder on the way that others can change: the open one, or one
# above it (/tmp).
grep -qF "message: These layouts were handed to the copy of Tavrolin that ran before, which was ended before it could open them:  $scratch/first.tvl $scratch/second.tvl  It could not keep them for this start in the file  $open/home/.local/state/tavrolin/waiting-layouts  Other users can change " \
  <<<"$report" || { echo "not_kept: the next start did not name the layouts, the file and why"; exit 1; }
grep -qxF "layout: none" <<<"$report" \
  || { echo "not_kept: the next start opened a layout kept where others can change the way"; exit 1; }

# Kept: the state folder on a way that no other user can change (each folder on it is the user's
# or root's, and no one else may write in it): beside the program, or where the build tree lies
# under a folder open to all (/tmp), in the user's home as the system knows it.
on_private_way() {
  local folder="$1" owner mode
  while [ "$folder" != / ]; do
    read -r owner mode <<<"$(stat -c '%u %a' "$folder")"
    if { [ "$owner" != "$(id -u)" ] && [ "$owner" != 0 ]; } || [ $((8#$mode & 8#022)) -ne 0 ]; then
      return 1
    fi
    folder="$(dirname "$folder")"
  done
}
state=
for base in "$(cd "$(dirname "$program")" && pwd)" "$(getent passwd "$(id -u)" | cut -d: -f6)"; do
  if [ -d "$base" ] && [ -w "$base" ] && on_private_way "$base"; then
    state="$(mktemp -d "$base/.x-server-end-state-XXXXXX")"
    break
  fi
done
[ -n "$state" ] || {
  echo "failed: for want of setup: neither the program's folder nor the user's home lies on a" \
    "way that only this user and root can change, where layouts are kept"
  exit 1
}
trap 'rm -rf "$scratch" "$state"' EXIT
session kept XDG_STATE_HOME="$state"
report="$(cat "$scratch/kept-next.out")"
grep -qF "ended before it could open them:  $scratch/first.tvl $scratch/second.tvl  This copy opens them now; any that cannot be opened is named in a message of its own." \
  <<<"$report" || { echo "kept: the next start did not name the two layouts"; exit 1; }
grep -aqxF "layout: $scratch/second.tvl" <<<"$report" \
  || { echo "kept: the next start did not open the layouts, the second last"; exit 1; }
grep -aqF "$scratch/first.tvl" "$settings_file" \
  || { echo "kept: the first layout is not in the recent list: it did not open"; exit 1; }
[ ! -e "$state/tavrolin/waiting-layouts" ] \
  || { echo "kept: the layouts the next start opened are still kept for the start after it"; exit 1; }
echo "screenshots kept at ${shot%.png}_*_waiting.png, ${shot%.png}_*_next_message.png and" \
  "${shot%.png}_*_next.png"
