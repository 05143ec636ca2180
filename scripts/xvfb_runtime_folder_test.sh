#!/usr/bin/env bash
# The runtime folder cannot hold the lock (full, read-only, read-only with the lock of a killed
# copy in it): the program starts all the same, with its lock and socket in a private folder of
# the temporary folder, and a second start hands its layout over to it there. With that folder
# read-only too it still starts, opens its layout and says why later starts open windows of their
# own.
# Usage: xvfb_runtime_folder_test.sh PROGRAM CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/private_mounts.sh"
source "$(dirname "$0")/xvfb_common.sh" program check layout out -- "$@"
trap 'unmount_all; rm -rf "$scratch"' EXIT
quiet_settings
mkdir -p "$scratch/tmp"
private="$scratch/tmp/tavrolin-$(id -u)"

# The first start (the check program) takes the role and the second (the program) hands its
# layout over; the first reports once its window shows the layout (or that wait gives up). With
# "no" as the last argument the first start alone runs, with the layout; with "room" the runtime
# folder has room again before the second start.
cat >"$scratch/starts.sh" <<'INNER'
set -euo pipefail
program="$1"; check="$2"; layout="$3"; scratch="$4"; shot="$5"; second="$6"
export TMPDIR="$scratch/tmp"
if [ "$second" = no ]; then
  TAVROLIN_START_SCREENSHOT="$shot" TAVROLIN_START_MESSAGES=1 "$check" "$layout"
  exit
fi
rm -f "$scratch/handed"
TAVROLIN_START_SCREENSHOT="$shot" TAVROLIN_START_MESSAGES=1 TAVROLIN_START_CHECK_MS=60000 \
  TAVROLIN_START_REPORT_AFTER="$scratch/handed" "$check" >"$scratch/first.out" &
first=$!
# wait_for comes from xvfb_common.sh.
wait_for '[ -S "$scratch/tmp/tavrolin-$(id -u)/tavrolin.socket" ]' || true
# "room": the runtime folder takes files again, but the running copy is still the one to ask.
[ "$second" = room ] && rm "$scratch/run/filler"
timeout 60 "$program" "$layout" || echo "second start failed"
wait_for 'xwininfo -root -tree | grep -q "Starting Picture"' || true
touch "$scratch/handed"
wait $first
cat "$scratch/first.out"
INNER

run_case() {
  local name="$1" second="$2"
  local shot="$out/tavrolin_runtime_$name.png"
  rm -f "$shot" "${shot%.png}_message.png"
  xvfb_program 90 bash "$scratch/starts.sh" "$program" "$check" "$layout" "$scratch" "$shot" \
    "$second" | tee "$scratch/$name.out"
  unmount_all
  grep -q "^screenshot: saved" "$scratch/$name.out" || { echo "$name: no window"; exit 1; }
  grep -Eq "^pictures: 2: .*Starting Picture - astronaut.jpg" "$scratch/$name.out" \
    || { echo "$name: the layout did not open"; exit 1; }
  if [ "$second" != no ] && grep -q "^message:" "$scratch/$name.out"; then
    echo "$name: a message came"; exit 1
  fi
}

mount_full "$scratch/run"
run_case full yes

mount_full "$scratch/run"
run_case full-then-room room

mount_tmpfs "$scratch/run" ro
run_case read-only yes

# A lock left by a copy that was killed before the folder turned read-only cannot be taken over:
# nobody holds it all the same.
mount_tmpfs "$scratch/run"
printf '%s\n' "$(sh -c 'echo $$')" tavrolin "$(hostname)" >"$scratch/run/tavrolin.lock"
mount -o remount,ro "$scratch/run"
run_case stale-lock yes

mount_tmpfs "$scratch/run" ro
rm -rf "$private"
mount_read_only "$scratch/tmp"
run_case nowhere no
grep -q "^message: Tavrolin cannot keep its lock file in any of these folders:  $scratch/run: Read-only file system $private: Read-only file system " \
  "$scratch/nowhere.out" || { echo "nowhere: the start did not say why"; exit 1; }
echo "screenshots kept in $out"
