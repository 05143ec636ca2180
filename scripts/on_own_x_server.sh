#!/usr/bin/env bash
# Runs a command on an X server of its own and ends the server after it.
# Usage: on_own_x_server.sh SCREEN COMMAND [ARGUMENTS ...]   (SCREEN as "1280x800x24")
#
# xvfb-run -a picks its display by looking for lock files; tests starting at once then picked the
# same number, and one test's program found no server there ("could not connect to display").
# Here Xvfb takes the first free display itself (-displayfd) and tells which once it accepts
# connections; the command starts once the server answers. An X server resets each time its
# last client leaves, and a client that connects meanwhile may be refused or hang: a check
# that connects and leaves, a window manager's helper or the command's own first program would
# set that off, so the server never resets (-noreset). The command's exit status is this
# script's; it finds the server's process in XVFB_PID, to end it as a session's end does.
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
Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp -auth "$XAUTHORITY" \
  3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
# The limits are generous, for a machine busy with a build: reaching them means a broken server.
number=""
read -r -t 60 number <"$dir/display" || true
if ! [[ "$number" =~ ^[0-9]+$ ]]; then
  echo "Xvfb did not start: $(cat "$dir/server.log")" >&2
  exit 1
fi
export DISPLAY=":$number" XVFB_PID="$server"
timeout 60 xwininfo -root >/dev/null 2>&1 || { echo "Xvfb on $DISPLAY does not answer" >&2; exit 1; }

"$@"
