#!/usr/bin/env bash
# The plain-user runs pass as on a fresh machine, whatever ran before them. In a private copy of
# the machine's /etc and /var/lib, so that the machine's own accounts, which other runs may be
# using, are left alone: scripts/remove_test_accounts.sh removes what the tests made (the plain
# user an earlier run left, its groups, its home and a process of it left running), and nothing
# else (an account and a group of the tests' names without their marks stay); the test of the
# plain-user script runs first, then the app's folder tests as the plain user, who is in the
# shared group and has all they need.
# Usage: fresh_machine_test.sh APP_TESTS
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "skipped: making accounts takes root"; exit 77; }
scripts="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" != --inside ]; then
  # And processes of their own, so that the removal, which ends the plain user's, meets only
  # those of this test and not those of the machine's runs under the same user id.
  unshare --mount --propagation private --pid --fork --mount-proc true 2>/dev/null \
    || { echo "skipped: no private mount and process namespace here for a private /etc"; exit 77; }
  exec unshare --mount --propagation private --pid --fork --mount-proc bash "$0" --inside "$@"
fi
app_tests="$(readlink -f "$2")"
source "$scripts/test_account_marks.sh"
# ps_state PID: "gone" where the process has ended, whether or not its parent heard it yet.
ps_state() {
  local state
  state="$(awk '$1 == "State:" { print $2 }' "/proc/$1/status" 2>/dev/null || true)"
  if [ -z "$state" ] || [ "$state" = Z ]; then echo gone; else echo "$state"; fi
}
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The machine's accounts may change as they are copied, as other runs make and remove groups: a
# copy that meets a file going away is made again, and the copy keeps no lock of theirs.
for attempt in {1..50}; do
  rm -rf "$scratch/etc"
  ! cp -a /etc "$scratch/etc" 2>"$scratch/copy" || break
  [ "$attempt" -lt 50 ] || { cat "$scratch/copy"; exit 1; }
  sleep 0.1
done
rm -f "$scratch/etc/"{passwd,shadow,group,gshadow,subuid,subgid}{.lock,+}
mount --bind "$scratch/etc" /etc
mount -t tmpfs -o mode=755 fresh-machine /var/lib

# What an earlier run left, which the removal takes: the plain user, its groups and its home, and
# a process of it that a killed run left running.
bash "$scripts/as_a_plain_user.sh" /bin/true >/dev/null
setpriv --reuid="$(id -u tavrolin-test-user)" --regid="$(id -g tavrolin-test-user)" \
  --clear-groups sleep 600 &
left_running=$!
# What the removal must leave: a look-alike of the plain user and of the shared group, unmarked.
keep="tvfm$$"
useradd --system --user-group --no-create-home --home-dir "/var/lib/$keep" \
  --shell /usr/sbin/nologin --comment "Plain user of the tests" "$keep"
groupadd --system --users "$keep" "$keep-g"
# A plain-user run under way when the removal starts ends as the plain user.
bash "$scripts/as_a_plain_user.sh" /bin/sh -c 'sleep 2; echo "ended as $(id -un)"' \
  >"$scratch/under_way" 2>&1 &
under_way=$!
for _ in {1..600}; do
  ! compgen -G "/var/lib/tavrolin-test-user/run.*" >/dev/null || break
  sleep 0.1
done
bash "$scripts/remove_test_accounts.sh" >/dev/null
wait "$under_way" && grep -qx "ended as tavrolin-test-user" "$scratch/under_way" || {
  echo "the removal took the plain user from a run under way:"
  cat "$scratch/under_way"
  exit 1
}
for database in passwd shadow group gshadow; do
  if getent "$database" | grep -e ":$plain_user_comment:" -e ":$made_by_tests_password:"; then
    echo "the removal left what the tests made in $database"; exit 1
  fi
done
! getent passwd tavrolin-test-user >/dev/null && ! getent group tavrolin-test-shared >/dev/null \
  && [ ! -e /var/lib/tavrolin-test-user ] \
  || { echo "the removal left the plain user, its shared group or its home"; exit 1; }
[ "$(ps_state "$left_running")" = gone ] \
  || { echo "the removal left a process of the plain user running"; exit 1; }
wait "$left_running" 2>/dev/null || true
getent passwd "$keep" >/dev/null && getent group "$keep-g" >/dev/null \
  || { echo "the removal took an account or group the tests did not make"; exit 1; }
userdel "$keep"
groupdel "$keep-g"

bash "$scripts/as_a_plain_user_test.sh"
# A checkout the plain user cannot reach (one in root's home) skips its shard, as every
# plain-user run there does; the account is still made and judged.
shard=0
bash "$scripts/as_a_plain_user.sh" "$app_tests" --gtest_filter='AppFolders*' \
  >"$scratch/app_tests" 2>&1 || shard=$?
[ "$shard" -eq 0 ] || [ "$shard" -eq 77 ] || { cat "$scratch/app_tests"; exit 1; }
tail -n 3 "$scratch/app_tests"
id -Gn tavrolin-test-user | grep -qw tavrolin-test-shared \
  || { echo "the plain user is not in its shared group: $(id -Gn tavrolin-test-user)"; exit 1; }
[ "$shard" -eq 0 ] || { echo "skipped: the plain user's shard, as $(tail -n 1 "$scratch/app_tests")"; exit 77; }
echo "the plain-user runs pass from a fresh machine's accounts"
