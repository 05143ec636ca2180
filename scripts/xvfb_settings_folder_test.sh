#!/usr/bin/env bash
# Settings are written when they change, not only at quit: a program killed (SIGKILL) after a
# layout opened keeps it in the recent list. A settings folder that cannot be written is named
# once, with the system's reason, and the program goes on.
# Usage: xvfb_settings_folder_test.sh CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/private_mounts.sh"
source "$(dirname "$0")/xvfb_common.sh" check layout out -- "$@"
trap 'unmount_all; rm -rf "$scratch"' EXIT
quiet_settings
mkdir -p "$scratch/layout"
cp "$layout" "$scratch/layout/recent.tvl"
cp "$(dirname "$layout")"/*.jpg "$scratch/layout/"
recent="$scratch/layout/recent.tvl"
settings_folder="$(dirname "$settings_file")"

cat >"$scratch/killed.sh" <<'INNER'
set -euo pipefail
check="$1"; recent="$2"; settings_file="$3"
TAVROLIN_START_SCREENSHOT=/dev/null TAVROLIN_START_CHECK_MS=600000 "$check" "$recent" &
running=$!
# wait_for comes from xvfb_common.sh.
wait_for 'grep -qxF "1=$recent" "$settings_file"' || true
kill -KILL $running
{ wait $running || true; } 2>/dev/null
INNER
xvfb_program 90 bash "$scratch/killed.sh" "$check" "$recent" "$settings_file"
grep -qxF "[MRU]" "$settings_file" && grep -qxF "1=$recent" "$settings_file" \
  || { echo "killed after opening a layout, the recent list was lost:"; cat "$settings_file"; exit 1; }
grep -qx "onstartup=0" "$settings_file"
echo "killed: the recent layout was kept"

quiet_settings
mount_read_only "$settings_folder"
shot="$out/tavrolin_settings_read_only.png"
rm -f "$shot" "${shot%.png}_message.png"
report="$(xvfb_program 90 TAVROLIN_START_SCREENSHOT="$shot" TAVROLIN_START_MESSAGES=1 \
  TAVROLIN_START_CHECK_MS=4000 "$check" "$recent")"
echo "$report"
grep -Eq "^pictures: 2: " <<<"$report" || { echo "read-only: the layout did not open"; exit 1; }
[ "$(grep -c "^message:" <<<"$report")" = 1 ] || { echo "read-only: not said exactly once"; exit 1; }
grep -qF "message: Tavrolin cannot write its settings into the folder  $settings_folder  Read-only file system. " \
  <<<"$report" || { echo "read-only: the message does not name the folder and the reason"; exit 1; }
echo "screenshots kept at $shot and ${shot%.png}_message.png"
