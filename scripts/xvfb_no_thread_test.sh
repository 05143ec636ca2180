#!/usr/bin/env bash
# Opens a layout of two small photos in the check program under Xvfb where threads cannot be
# started (TAVROLIN_MEMORY_CHECK): the window must paint, answer and save, as Qt's painting and
# the program's helpers must not wait for a thread that never started. Two runs:
# - under ulimit -v 700 MiB, where the photos and the threads that painting starts on demand
#   compete for the address space;
# - with thread stacks of 32 MiB (ulimit -s) and, from before the window first paints, room
#   for 24 MiB more in all (TAVROLIN_MEMORY_CHECK_ROOM): room for the paint, none for any new
#   thread, every time.
# A program that stops answering never reports that it is done.
# Usage: xvfb_no_thread_test.sh CHECK_PROGRAM PHOTO OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program photo out -- "$@"
quiet_settings

# run NAME ULIMIT_OPTIONS [NAME=value ...]: the check on a fresh copy of the layout.
run() {
  local name="$1" limits="$2"
  shift 2
  local folder="$scratch/$name"
  photo_layout "$folder" "$photo" 2 800 600
  local report
  report="$(xvfb_program 60 TAVROLIN_MEMORY_CHECK="$folder" "$@" \
    bash -c 'ulimit $1 && exec "$0"' "$program" "$limits")"
  echo "$report"
  grep -q "^memory check: done$" <<<"$report"
  grep -q "^screenshot: saved$" <<<"$report"
  grep -q "^layout: saved$" <<<"$report"
  # A photo is loaded or refused for want of memory; nothing else fails.
  if grep "^message: " <<<"$report" | grep -vq "not enough memory"; then
    echo "a message other than for memory"
    exit 1
  fi
  cp "$folder/memory_check.png" "$out/tavrolin_no_thread_$name.png"
}

run address_space "-v $((700 * 1024))"
run no_thread_fits "-s $((32 * 1024))" TAVROLIN_MEMORY_CHECK_ROOM=24
echo "the window painted and saved in both; screenshots kept at" \
  "$out/tavrolin_no_thread_address_space.png and $out/tavrolin_no_thread_no_thread_fits.png"
