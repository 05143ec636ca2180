#!/usr/bin/env bash
# Runs a command on an X server of its own and ends the server after it.
# Usage: on_own_x_server.sh SCREEN COMMAND [ARGUMENTS ...]   (SCREEN as "1280x800x24")
#
# xvfb-run -a picks its display by looking for lock files; tests starting at once then picked the
# same number, and one test's program found no server there ("could not connect to display").
# Here Xvfb takes the first free display itself (-displayfd) and tells which; the command starts
# once the server answers. The command's exit status is this script's.
set -euo pipefail
screen="$1"
shift
dir="$(mktemp -d)"
server=""
end_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap end_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# A cookie for every display number: the number is known only once the server has taken it.
export XAUTHORITY="$dir/Xauthority"
touch "$XAUTHORITY"
name_hex="$(printf 'MIT-MAGIC-COOKIE-1' | od -An -tx1 | tr -d ' \n')"
echo "ffff 0000 0000 0012 $name_hex 0010 $(mcookie)" | xauth nmerge -

mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -auth "$XAUTHORITY" \
  3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
number=""
read -r -t 30 number <"$dir/display" || true
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
  echo "Xvfb did not start: $(cat "$dir/server.log")" >&2
  exit 1
fi
export DISPLAY=":$number"
for _ in $(seq 50); do
  xwininfo -root >/dev/null 2>&1 && break
  sleep 0.1
done
xwininfo -root >/dev/null 2>&1 || { echo "Xvfb on $DISPLAY does not answer" >&2; exit 1; }

"$@"
