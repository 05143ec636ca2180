#!/usr/bin/env bash
# Sixteen commands started at once on X servers of their own: each is served on a display of its
# own until it ends, and its exit status comes back.
set -euo pipefail
own_x_server="$(dirname "$0")/on_own_x_server.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for i in $(seq 16); do
  timeout 60 bash "$own_x_server" 320x240x24 sh -c \
    'xwininfo -root >/dev/null && echo "$DISPLAY" >"$1" && sleep 1 && xwininfo -root >/dev/null &&
     exit 3' sh "$scratch/$i" >"$scratch/$i.log" 2>&1 &
done
failed=0
for job in $(jobs -p); do
  status=0
  wait "$job" || status=$?
  [ "$status" -eq 3 ] || failed=1
done
[ "$failed" -eq 0 ] || { echo "a command lost its server or its status:"; cat "$scratch"/*.log; exit 1; }
displays="$(cat "$scratch"/[0-9]* | sort | uniq | wc -l)"
[ "$displays" -eq 16 ] || { echo "16 commands shared $displays displays"; exit 1; }
echo "16 commands, 16 displays"
