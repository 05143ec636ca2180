#!/usr/bin/env bash
# Sixteen commands started at once on X servers of their own: each is served on a display of its
# own until it ends, and its exit status comes back. Each connects twice after the wrapper's own
# check: the mark its first connection leaves on the root window is still there for the second,
# so the server did not reset when its clients left (a client that connects while a server
# resets may be refused, or hang). The commands wait for each other before their second
# connection, so that all sixteen servers run at once.
set -euo pipefail
own_x_server="$(dirname "$0")/on_own_x_server.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
count=16
for i in $(seq "$count"); do
  timeout 60 bash "$own_x_server" 320x240x24 sh -c '
    xprop -root -f TAVROLIN_MARK 8s -set TAVROLIN_MARK "$DISPLAY" || exit 1
    echo "$DISPLAY" >"$1.display"
    while [ "$(ls "$2" | grep -c "\.display$")" -lt "$3" ]; do sleep 0.05; done
    mark="$(xprop -root TAVROLIN_MARK)"
    [ "$mark" = "TAVROLIN_MARK(STRING) = \"$DISPLAY\"" ] || { echo "$DISPLAY: $mark"; exit 1; }
    exit 3' sh "$scratch/$i" "$scratch" "$count" >"$scratch/$i.log" 2>&1 &
done
failed=0
for job in $(jobs -p); do
  status=0
  wait "$job" || status=$?
  [ "$status" -eq 3 ] || failed=1
done
[ "$failed" -eq 0 ] || {
  echo "a command lost its server, its mark or its status:"
  cat "$scratch"/*.log
  exit 1
}
displays="$(cat "$scratch"/*.display | sort | uniq | wc -l)"
[ "$displays" -eq "$count" ] || { echo "$count commands shared $displays displays"; exit 1; }
echo "$count commands, $count displays, none reset"
