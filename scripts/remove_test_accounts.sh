#!/usr/bin/env bash
# Removes the accounts and groups the test scripts made, known by the marks they put on them
# (scripts/test_account_marks.sh), with the homes scripts/as_a_plain_user.sh made for them in
# /var/lib, and ends their processes: what the tests make outside the build folder, so that the
# next run starts as on a fresh machine. An account or group without a mark is left as it is,
# whatever its name.
# Usage: remove_test_accounts.sh
set -euo pipefail
source "$(dirname "$0")/test_account_marks.sh"
[ "$(id -u)" -eq 0 ] || { echo "removing accounts takes root" >&2; exit 1; }
# Once no plain-user run uses them (scripts/as_a_plain_user.sh holds this while it runs), and
# before the next one starts.
exec 8>>/var/lib/tavrolin-test-accounts.in-use
flock 8

# processes_of UID: the processes running as the user id UID, really or in effect, but for those
# that have ended and wait for their parent to hear it.
processes_of() {
  local status key real effective state
  for status in /proc/[0-9]*/status; do
    state=
    while read -r key real effective _; do
      case "$key" in
        State:) state="$real" ;;
        Uid:) break ;;
      esac
    done <"$status" 2>/dev/null || continue
    if [ "$state" != Z ] && { [ "$real" = "$1" ] || [ "$effective" = "$1" ]; }; then
      basename "$(dirname "$status")"
    fi
  done
}

# Read before an account goes: a group the scripts made may be an account's own group.
mapfile -t groups < <(getent gshadow | awk -F: -v mark="$made_by_tests_password" \
  '$2 == mark { print $1 }')
mapfile -t accounts < <(
  getent passwd | awk -F: -v mark="$plain_user_comment" '$5 == mark { print $1 }'
  getent shadow | awk -F: -v mark="$made_by_tests_password" '$2 == mark { print $1 }'
)
for account in $(printf '%s\n' "${accounts[@]}" | sort -u); do
  home="$(getent passwd "$account" | cut -d: -f6)"
  comment="$(getent passwd "$account" | cut -d: -f5)"
  # A process of it left running, as from a run that was killed, goes first: the next account
  # made may get the same user id, and would own it.
  uid="$(id -u "$account")"
  for _ in {1..50}; do
    mapfile -t running < <(processes_of "$uid")
    [ "${#running[@]}" -gt 0 ] || break
    kill -KILL "${running[@]}" 2>/dev/null || true
    sleep 0.1
  done
  userdel --force "$account"
  # Only the home scripts/as_a_plain_user.sh makes; a test's account looking like another's may
  # have one elsewhere, which its test removes.
  if [ "$comment" = "$plain_user_comment" ] && [ "$home" = "/var/lib/$account" ]; then
    rm -rf --one-file-system "$home"
  fi
  echo "removed the account $account"
done
for group in "${groups[@]}"; do
  # Gone with its account already, where it was the account's own.
  if getent group "$group" >/dev/null; then
    groupdel "$group"
    echo "removed the group $group"
  fi
done
