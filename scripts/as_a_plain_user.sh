#!/usr/bin/env bash
# Runs a test program as a plain user, so that a machine that runs the tests as root also runs
# the branches a user without root takes. The user, tavrolin-test-user (made as a system account
# the first time, with its home in /var/lib), is set up as a user of a Debian desktop is: a home
# no other user can change the way to, a group of its own as primary group, a umask of 002, and a
# group shared with another user (nobody), tavrolin-test-shared. Every run makes what is missing
# of these and puts both users in the shared group, whatever an earlier run left. Each run has a
# fresh home inside that one (HOME and the XDG folders) and a temporary folder of its own, and
# hands the tests what only root could make for them: the ids of the user's own and shared groups
# (TAVROLIN_OWN_GROUP, TAVROLIN_SHARED_GROUP) and folders of another user's, open to all, to move
# where a test needs one (in TAVROLIN_OTHERS_FOLDERS). TAVROLIN_SCREENSHOTS, where set, is made and
# given to the user.
# A test that skips for want of that setup (its reason says "for want of setup:") fails the run.
# The tests run only as an account this script made for them: where one of its name exists that
# it did not make (a person's, a service's), it stops and says so, having changed nothing.
# TAVROLIN_PLAIN_USER names another account than tavrolin-test-user, held to the same rule, and
# TAVROLIN_PLAIN_SHARED_GROUP another shared group. The account and the groups it makes carry the
# marks of scripts/test_account_marks.sh.
# Run as a plain user already, or where the program cannot be run as another user, the test is
# skipped (exit 77): the ordinary run is that run.
# Usage: as_a_plain_user.sh PROGRAM [ARGUMENTS ...]
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "skipped: not root, so the ordinary run is a plain user's"; exit 77; }
command -v setpriv >/dev/null || { echo "skipped: no setpriv to become a plain user"; exit 77; }
source "$(dirname "$0")/test_account_marks.sh"
user=${TAVROLIN_PLAIN_USER:-tavrolin-test-user}
shared=${TAVROLIN_PLAIN_SHARED_GROUP:-tavrolin-test-shared}
other=nobody
home=/var/lib/$user
made_here="$plain_user_comment"

# Why the existing account is not one this script made, where it is not: the script makes a system
# account without a password, logging in nowhere, with its home here, a group of its own and no
# other but the shared one, and the comment above. One made before the comment was set has none,
# but the shared group lists it, as the older script made that group with it: a service's account
# of the name, made the same way by another hand, is in no such group.
not_made_here() {
  local uid gid comment folder shell group
  IFS=: read -r _ _ uid gid comment folder shell <<<"$(getent passwd "$user")"
  local first_user_id
  first_user_id="$(awk '$1 == "UID_MIN" { print $2 }' /etc/login.defs 2>/dev/null || true)"
  if [ "$comment" != "$made_here" ] && [ -n "$comment" ]; then
    echo "its comment is \"$comment\""
  elif [ -z "$comment" ] && ! listed_in_shared_group; then
    echo "it has no comment and is not listed in the group $shared"
  elif [ "$uid" -eq 0 ] || [ "$uid" -ge "${first_user_id:-1000}" ]; then
    echo "it is no system account (user id $uid)"
  elif [ "$shell" != /usr/sbin/nologin ]; then
    echo "it logs in with $shell"
  elif [ "$folder" != "$home" ]; then
    echo "its home is $folder"
  elif [ "$(getent group "$gid" | cut -d: -f1)" != "$user" ]; then
    echo "its primary group is not its own"
  elif [[ "$(getent shadow "$user" | cut -d: -f2)" != [\!*]* ]]; then
    echo "it has a password"
  else
    for group in $(id -Gn "$user"); do
      if [ "$group" != "$user" ] && [ "$group" != "$shared" ]; then
        echo "it is in the group $group"
        return
      fi
    done
  fi
}

listed_in_shared_group() {
  local members
  members="$(getent group "$shared" | cut -d: -f4)"
  [[ ",$members," == *",$user,"* ]]
}

# Whether the shared group lists the two users it puts there, or one of them, and no one else, as
# one an older version made does. One that lists no one is another's, made by hand.
listed_in_shared_group_alone() {
  local member members
  members="$(getent group "$shared" | cut -d: -f4)"
  [ -n "$members" ] || return 1
  for member in ${members//,/ }; do
    [ "$member" = "$user" ] || [ "$member" = "$other" ] || return 1
  done
}

# Held, shared with the other runs, until this run ends: the removal of the tests' accounts
# (scripts/remove_test_accounts.sh) waits for the runs that use them. The tests get no copy.
exec 8>>/var/lib/tavrolin-test-accounts.in-use
flock --shared 8

# Made by whichever run comes first, and checked by every run: an earlier run, or an older version
# of this script, may have left the shared group without the account.
{
  flock 9
  if ! id -u "$user" >/dev/null 2>&1; then
    # A folder of that name is another program's (/var/lib/apt): it is neither taken over nor,
    # later, removed with the account.
    if [ -e "$home" ] || [ -L "$home" ]; then
      echo "refused: $home is there already, and the account $user would take it as its home;" \
        "name another with TAVROLIN_PLAIN_USER" >&2
      exit 1
    fi
    # Its own group may be left from an earlier account of the tests' (one removed by hand): that
    # one is taken again; any other group of its name is another's.
    own_group=(--user-group)
    if getent group "$user" >/dev/null; then
      if [ "$(getent gshadow "$user" | cut -d: -f2)" != "$made_by_tests_password" ]; then
        echo "refused: a group $user is there already, not made by the tests, and the account" \
          "$user would take it as its own; name another with TAVROLIN_PLAIN_USER" >&2
        exit 1
      fi
      own_group=(--gid "$user")
    fi
    useradd --system "${own_group[@]}" --home-dir "$home" --no-create-home \
      --shell /usr/sbin/nologin --comment "$made_here" "$user"
    groupmod --password "$made_by_tests_password" "$user"
  else
    reason="$(not_made_here)"
    if [ -n "$reason" ]; then
      echo "refused: the account $user is not one this script made for the tests ($reason)," \
        "and the tests run as no other; name another with TAVROLIN_PLAIN_USER" >&2
      exit 1
    fi
    # One an older version made gets the mark it would get now.
    [ -n "$(getent passwd "$user" | cut -d: -f5)" ] || usermod --comment "$made_here" "$user"
  fi
  if ! getent group "$shared" >/dev/null; then
    groupadd --system --password "$made_by_tests_password" --users "$user,$other" "$shared"
  elif [ "$(getent gshadow "$shared" | cut -d: -f2)" != "$made_by_tests_password" ] \
    && listed_in_shared_group_alone; then
    # As an older version made it, with no one in it but the two it puts there.
    groupmod --password "$made_by_tests_password" "$shared"
  fi
  listed_in_shared_group || gpasswd --add "$user" "$shared" >/dev/null
  [[ ",$(getent group "$shared" | cut -d: -f4)," == *",$other,"* ]] \
    || gpasswd --add "$other" "$shared" >/dev/null
  install -d -m 700 -o "$user" -g "$user" "$home"
} 9>/var/lib/tavrolin-test-accounts.lock
uid="$(id -u "$user")"
gid="$(id -g "$user")"
as_user=(setpriv --reuid="$uid" --regid="$gid" --init-groups)

# The run starts in its home: a program named by a relative path is named in full.
[[ "$1" != */* ]] || set -- "$(readlink -f "$1")" "${@:2}"
"${as_user[@]}" test -x "$1" \
  || { echo "skipped: a plain user cannot run $1 where it lies"; exit 77; }
# Made by the account itself: its processes can rename what is in its home, and a folder root made
# there could be swapped for a link before root gave it away.
run_home="$("${as_user[@]}" mktemp -d -p "$home" run.XXXXXX)"
# In /tmp, where the tests make the shared folders they move the other user's folders into.
scratch="$(mktemp -d /tmp/tavrolin-plain-user-XXXXXX)"
chmod 711 "$scratch"
trap 'rm -rf "$run_home" "$scratch"' EXIT
# Moved out by the tests one by one. The folder holding them is private from the start, and the
# user's once they are in it: no other user reaches one before a test moves it out, nor keeps one
# open to fill it later.
mkdir -m 700 "$scratch/others"
mkdir -m 777 "$scratch/others/"{1..64}
chown "$other:" "$scratch/others/"{1..64}
mkdir -m 700 "$scratch/temp"
chown "$uid:$gid" "$scratch/temp" "$scratch/others"
if [ -n "${TAVROLIN_SCREENSHOTS:-}" ]; then
  mkdir -p "$TAVROLIN_SCREENSHOTS"
  chown "$uid:$gid" "$TAVROLIN_SCREENSHOTS"
fi
cd "$run_home"
status=0
(umask 002 && exec 8>&- && "${as_user[@]}" env HOME="$run_home" TMPDIR="$scratch/temp" \
  XDG_RUNTIME_DIR= XDG_CONFIG_HOME="$run_home/.config" XDG_DATA_HOME="$run_home/.local/share" \
  XDG_STATE_HOME="$run_home/.local/state" XDG_CACHE_HOME="$run_home/.cache" \
  TAVROLIN_OWN_GROUP="$gid" TAVROLIN_SHARED_GROUP="$(getent group "$shared" | cut -d: -f3)" \
  TAVROLIN_OTHERS_FOLDERS="$scratch/others" "$@") 2>&1 | tee "$scratch/output" 8>&- \
  || status=${PIPESTATUS[0]}
if grep -q "for want of setup: " "$scratch/output"; then
  echo "failed: a test skipped for want of what this run sets up for a plain user"
  exit 1
fi
exit "$status"
