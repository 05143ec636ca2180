#!/usr/bin/env bash
# Runs a test program as a plain user (nobody, 65534) with a home and a temporary folder of its
# own, so that a machine that runs the tests as root also runs the branches a user without root
# takes. Run as a plain user already, or where the program cannot be run as another user, the
# test is skipped (exit 77): the ordinary run is that run.
# Usage: as_a_plain_user.sh PROGRAM [ARGUMENTS ...]
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "skipped: not root, so the ordinary run is a plain user's"; exit 77; }
command -v setpriv >/dev/null || { echo "skipped: no setpriv to become a plain user"; exit 77; }
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
"${as_nobody[@]}" test -x "$1" \
  || { echo "skipped: a plain user cannot run $1 where it lies"; exit 77; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
chmod 777 "$scratch"
cd "$scratch"
"${as_nobody[@]}" env HOME="$scratch" TMPDIR="$scratch" XDG_RUNTIME_DIR= \
  XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state" "$@"
