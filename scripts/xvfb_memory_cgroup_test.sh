#!/usr/bin/env bash
# Opens a layout of three 4000 x 3000 photos in the check program under Xvfb, the program alone
# in a memory control group limited to 130 MB (as a container or a service's MemoryMax would
# hold it), where the photos cannot fit (TAVROLIN_MEMORY_CHECK): they are refused and named in
# one message instead of the kernel killing the program, the window paints and the layout is
# saved. The group is made for the test and removed after it; where none can be made (no memory
# controller, not root, no delegation) the test is skipped, saying why.
# Usage: xvfb_memory_cgroup_test.sh CHECK_PROGRAM PHOTO OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program photo out -- "$@"
quiet_settings
limit=$((130 * 1000 * 1000))
photos=3

skip() {
  echo "skipped: no memory control group can be made here: $*"
  exit 77
}

# Where a hierarchy is mounted: the unified one (cgroup2), or the older one holding the memory
# controller (cgroup ... memory).
mount_point() {
  awk -v kind="$1" '{
    for (i = 7; i <= NF && $i != "-"; i++) {}
    type = $(i + 1); options = "," $(i + 3) ","
    if ((kind == "unified" && type == "cgroup2") ||
        (kind == "memory" && type == "cgroup" && options ~ /,memory,/)) {
      if ($4 == "/") { print $5; exit }
    }
  }' /proc/self/mountinfo
}

# A new group's folder: in the older hierarchy below this script's own group; in the unified
# one beside it, since a group holding processes cannot hand controllers to groups below it.
name="tavrolin-memory-test-$$"
group=""
older="$(mount_point memory)"
unified="$(mount_point unified)"
if [ -n "$older" ]; then
  own="$(sed -n 's/^[0-9]*:\([^:]*,\)\{0,1\}memory\(,[^:]*\)\{0,1\}://p' /proc/self/cgroup)"
  [ -n "$own" ] || skip "this process is in no group of the memory controller"
  group="$older${own%/}/$name"
elif [ -n "$unified" ]; then
  own="$(sed -n 's/^0:://p' /proc/self/cgroup)"
  [ -e "$unified$own/memory.max" ] ||
    skip "the memory controller is not delegated to $unified$own (no memory.max there)"
  group="$unified$(dirname "$own")/$name"
else
  skip "no control group hierarchy with the memory controller is mounted"
fi
mkdir "$group" 2>/dev/null || skip "cannot make $group"
trap 'rmdir "$group" 2>/dev/null || true; rm -rf "$scratch"' EXIT
if [ ! -e "$group/memory.limit_in_bytes" ] && [ ! -e "$group/memory.max" ]; then
  skip "the memory controller is not enabled in $group"
fi
if [ -n "$older" ]; then
  echo "$limit" >"$group/memory.limit_in_bytes"
  # Swap does not stand in for the memory the limit leaves out.
  if [ -e "$group/memory.memsw.limit_in_bytes" ]; then
    echo "$limit" >"$group/memory.memsw.limit_in_bytes"
  fi
  events="$group/memory.oom_control"
else
  echo "$limit" >"$group/memory.max"
  if [ -e "$group/memory.swap.max" ]; then echo 0 >"$group/memory.swap.max"; fi
  events="$group/memory.events"
fi

folder="$scratch/layout"
photo_layout "$folder" "$photo" "$photos" 4000 3000
status=0
report="$(xvfb_program 90 TAVROLIN_MEMORY_CHECK="$folder" \
  bash -c 'echo $$ >"$1/cgroup.procs" && exec "$0"' "$program" "$group")" || status=$?
echo "$report"
if [ "$status" != 0 ]; then
  echo "the program ended with status $status; the group's out-of-memory kills:" \
    "$(grep oom_kill "$events" || true)"
  exit 1
fi
grep -q "^memory check: done$" <<<"$report"
grep -q "^screenshot: saved$" <<<"$report"
grep -q "^pictures: 0 of $((2 * (photos - 1))) loaded$" <<<"$report" ||
  { echo "a photo was loaded in $limit bytes"; exit 1; }
messages="$(grep -c "^message: " <<<"$report" || true)"
[ "$messages" = 1 ] || { echo "$messages messages instead of one"; exit 1; }
message="$(grep "^message: " <<<"$report")"
grep -q "not enough memory" <<<"$message"
named="$(grep -o 'p[0-9][0-9]\.jpg' <<<"$message" | sort -u | wc -l)"
[ "$named" = "$photos" ] || { echo "$named photos named instead of $photos"; exit 1; }
cp "$folder/memory_check.png" "$out/tavrolin_memory_cgroup.png"
echo "$photos photos refused in a memory group of $limit bytes; screenshot kept at" \
  "$out/tavrolin_memory_cgroup.png"
