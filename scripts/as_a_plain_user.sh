#!/usr/bin/env bash
# Runs a test program as a plain user, so that a machine that runs the tests as root also runs
# the branches a user without root takes. The user, tavrolin-test-user (made as a system account
# the first time, with its home in /var/lib), is set up as a user of a Debian desktop is: a home
# no other user can change the way to, a group of its own as primary group, a umask of 002, and a
# group shared with another user (nobody). Each run has a fresh home inside that one (HOME and the
# XDG folders) and a temporary folder of its own, and hands the tests what only root could make
# for them: the ids of the user's own and shared groups (TAVROLIN_OWN_GROUP,
# TAVROLIN_SHARED_GROUP) and folders of another user's, open to all, to move where a test needs
# one (in TAVROLIN_OTHERS_FOLDERS). TAVROLIN_SCREENSHOTS, where set, is made and given to the user.
# A test that skips for want of that setup (its reason says "for want of setup:") fails the run.
# Run as a plain user already, or where the program cannot be run as another user, the test is
# skipped (exit 77): the ordinary run is that run.
# Usage: as_a_plain_user.sh PROGRAM [ARGUMENTS ...]
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "skipped: not root, so the ordinary run is a plain user's"; exit 77; }
command -v setpriv >/dev/null || { echo "skipped: no setpriv to become a plain user"; exit 77; }
user=tavrolin-test-user
shared=tavrolin-test-shared
other=nobody
home=/var/lib/$user

# Made once, by whichever run comes first.
{
  flock 9
  if ! id -u "$user" >/dev/null 2>&1; then
    useradd --system --user-group --home-dir "$home" --no-create-home \
      --shell /usr/sbin/nologin "$user"
  fi
  getent group "$shared" >/dev/null || groupadd --system --users "$user,$other" "$shared"
  install -d -m 700 -o "$user" -g "$user" "$home"
} 9>"/var/lib/$user.lock"
uid="$(id -u "$user")"
gid="$(id -g "$user")"
as_user=(setpriv --reuid="$uid" --regid="$gid" --init-groups)

# The run starts in its home: a program named by a relative path is named in full.
[[ "$1" != */* ]] || set -- "$(readlink -f "$1")" "${@:2}"
"${as_user[@]}" test -x "$1" \
  || { echo "skipped: a plain user cannot run $1 where it lies"; exit 77; }
run_home="$(mktemp -d -p "$home" run.XXXXXX)"
# In /tmp, where the tests make the shared folders they move the other user's folders into.
scratch="$(mktemp -d /tmp/tavrolin-plain-user-XXXXXX)"
chmod 711 "$scratch"
trap 'rm -rf "$run_home" "$scratch"' EXIT
# Moved out by the tests one by one: the folder holding them is the user's.
mkdir "$scratch/others"
for number in $(seq 64); do
  mkdir -m 777 "$scratch/others/$number"
  chown "$other:" "$scratch/others/$number"
done
mkdir -m 700 "$scratch/temp"
chown "$uid:$gid" "$run_home" "$scratch/temp" "$scratch/others"
chmod 700 "$scratch/others"
if [ -n "${TAVROLIN_SCREENSHOTS:-}" ]; then
  mkdir -p "$TAVROLIN_SCREENSHOTS"
  chown "$uid:$gid" "$TAVROLIN_SCREENSHOTS"
fi
cd "$run_home"
status=0
(umask 002 && "${as_user[@]}" env HOME="$run_home" TMPDIR="$scratch/temp" XDG_RUNTIME_DIR= \
  XDG_CONFIG_HOME="$run_home/.config" XDG_DATA_HOME="$run_home/.local/share" \
  XDG_STATE_HOME="$run_home/.local/state" XDG_CACHE_HOME="$run_home/.cache" \
  TAVROLIN_OWN_GROUP="$gid" TAVROLIN_SHARED_GROUP="$(getent group "$shared" | cut -d: -f3)" \
  TAVROLIN_OTHERS_FOLDERS="$scratch/others" "$@") 2>&1 | tee "$scratch/output" \
  || status=${PIPESTATUS[0]}
if grep -q "for want of setup: " "$scratch/output"; then
  echo "failed: a test skipped for want of what this run sets up for a plain user"
  exit 1
fi
exit "$status"
