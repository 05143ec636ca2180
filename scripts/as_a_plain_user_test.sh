#!/usr/bin/env bash
# The plain-user script runs tests only as an account it made itself. An account of the name it is
# given that it did not make, a person's (a login shell, a home and groups of their own) or a
# service's, is refused with a message naming it, before anything runs as it or changes; one the
# script made serves, on the run that made it and on later ones, and so does one an older version
# made before it marked its accounts, which its shared group lists; a service's made the same way
# but for that group is refused. Every run it serves finds the account in its shared group, also
# where the group was left without it, and one made by hand, listing no one, is not marked as the
# script's. A folder already where the account's home would be is another program's, and so is a
# group of its name that the tests did not make: both refused.
# A process of an account the script serves cannot make the run give it a file of root's. The
# test runs under names of its own, and leaves the real runs' account and group as they were.
# Usage: as_a_plain_user_test.sh
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "skipped: making accounts takes root"; exit 77; }
scripts="$(cd "$(dirname "$0")" && pwd)"
script="$scripts/as_a_plain_user.sh"
source "$scripts/test_account_marks.sh"
scratch="$(mktemp -d)"
# Short and of this run alone: account names take 32 characters at most.
prefix="tvpu$$"
shared="$prefix-g"
made=()
cleanup() {
  for name in "${made[@]}"; do
    userdel "$name" 2>/dev/null || true
    groupdel "$name" 2>/dev/null || true
    rm -rf "/var/lib/$name"
  done
  groupdel "$shared" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# run_as NAME: the plain-user script as the account NAME, with a program that says as whom and in
# which groups it ran; its status, its output in $scratch/NAME.
run_as() {
  TAVROLIN_PLAIN_USER="$1" TAVROLIN_PLAIN_SHARED_GROUP="$shared" bash "$script" /bin/sh -c \
    'echo "ran as $(id -un)"; echo "in $(id -Gn)"; echo "shared $TAVROLIN_SHARED_GROUP"' \
    >"$scratch/$1" 2>&1
}
# expect_refused NAME: the run fails, names the account, and nothing ran as it or was made for it.
expect_refused() {
  local groups_before
  groups_before="$(id -Gn "$1")"
  if run_as "$1"; then echo "the run as $1 ($2) went ahead"; cat "$scratch/$1"; exit 1; fi
  grep -q "refused: the account $1 " "$scratch/$1" \
    || { echo "no clear refusal for $1 ($2):"; cat "$scratch/$1"; exit 1; }
  ! grep -q "ran as" "$scratch/$1" || { echo "the program ran as $1 ($2)"; exit 1; }
  [ ! -e "/var/lib/$1" ] || { echo "a home was made for $1 ($2)"; exit 1; }
  [ "$(id -Gn "$1")" = "$groups_before" ] || { echo "the groups of $1 ($2) changed"; exit 1; }
}
# expect_served NAME: the program runs as NAME, in the shared group, whose id it is handed.
expect_served() {
  run_as "$1" || { echo "the run as $1 ($2) failed:"; cat "$scratch/$1"; exit 1; }
  grep -qx "ran as $1" "$scratch/$1" \
    || { echo "the program did not run as $1 ($2):"; cat "$scratch/$1"; exit 1; }
  grep -Eq "^in (.* )?$shared( |$)" "$scratch/$1" \
    && grep -qx "shared $(getent group "$shared" | cut -d: -f3)" "$scratch/$1" \
    || { echo "the run as $1 ($2) was not in the group $shared:"; cat "$scratch/$1"; exit 1; }
}

person="$prefix-p"
made+=("$person")
useradd --user-group --create-home --home-dir "$scratch/home" --shell /bin/bash --groups users \
  --password "$made_by_tests_password" "$person"
chmod 750 "$scratch/home"
expect_refused "$person" "a person's"
[ "$(stat -c '%U %a' "$scratch/home")" = "$person 750" ] \
  || { echo "the person's home changed: $(stat -c '%U %a' "$scratch/home")"; exit 1; }

service="$prefix-s"
made+=("$service")
useradd --system --user-group --no-create-home --home-dir /nonexistent \
  --shell /usr/sbin/nologin --password "$made_by_tests_password" "$service"
expect_refused "$service" "a service's"

# A folder of the account's home's name is another program's: no account takes it as its home,
# and it stays as it was.
taken="$prefix-h"
made+=("$taken")
install -d -m 755 "/var/lib/$taken"
echo "another program's" >"/var/lib/$taken/state"
if run_as "$taken"; then echo "the run took /var/lib/$taken as a home"; exit 1; fi
grep -q "refused: /var/lib/$taken is there already" "$scratch/$taken" \
  || { echo "no clear refusal of /var/lib/$taken:"; cat "$scratch/$taken"; exit 1; }
! id -u "$taken" >/dev/null 2>&1 || { echo "an account $taken was made"; exit 1; }
[ "$(stat -c '%U %a' "/var/lib/$taken")" = "root 755" ] && [ -f "/var/lib/$taken/state" ] \
  || { echo "/var/lib/$taken changed: $(stat -c '%U %a' "/var/lib/$taken")"; exit 1; }

# A group of the account's name left without its account: the tests' own is taken again, another's
# is refused and stays as it was.
leftover="$prefix-l"
made+=("$leftover")
groupadd --system --password "$made_by_tests_password" "$leftover"
expect_served "$leftover" "its own group left by an earlier account"
[ "$(id -gn "$leftover")" = "$leftover" ] || { echo "$leftover is in $(id -gn "$leftover")"; exit 1; }
others="$prefix-x"
made+=("$others")
groupadd --system "$others"
if run_as "$others"; then echo "the run took the group $others, not the tests'"; exit 1; fi
grep -q "refused: a group $others is there already" "$scratch/$others" \
  || { echo "no clear refusal of the group $others:"; cat "$scratch/$others"; exit 1; }
! id -u "$others" >/dev/null 2>&1 || { echo "an account $others was made"; exit 1; }

fresh="$prefix-f"
made+=("$fresh")
expect_served "$fresh" "made by the run"
expect_served "$fresh" "made by an earlier run"
# A group an earlier run left without the account, as the account of a run under other names
# came and went.
gpasswd --delete "$fresh" "$shared" >/dev/null
expect_served "$fresh" "left out of its shared group"
# A shared group of the name that lists no one, which the script did not make, serves, but is not
# marked as the script's, so that the removal of what the tests made leaves it.
groupdel "$shared"
groupadd "$shared"
expect_served "$fresh" "in a group made by hand"
[ "$(getent gshadow "$shared" | cut -d: -f2)" != "$made_by_tests_password" ] \
  || { echo "the group $shared, made by hand, was marked as the script's"; exit 1; }
groupdel "$shared"
expect_served "$fresh" "whose shared group is gone"

# An older version made its account so, and its shared group with it as a member.
older="$prefix-o"
made+=("$older")
useradd --system --user-group --home-dir "/var/lib/$older" --no-create-home \
  --shell /usr/sbin/nologin --password "$made_by_tests_password" "$older"
gpasswd --add "$older" "$shared" >/dev/null
expect_served "$older" "made by an older version"
[ "$(getent passwd "$older" | cut -d: -f5)" = "$plain_user_comment" ] \
  || { echo "the account an older version made was not marked as the script's"; exit 1; }

alike="$prefix-a"
made+=("$alike")
useradd --system --user-group --home-dir "/var/lib/$alike" --no-create-home \
  --shell /usr/sbin/nologin --password "$made_by_tests_password" "$alike"
expect_refused "$alike" "a service's made as an older version made its own"

# A process of the account's own (one an earlier run left behind) swaps the folder the run makes
# in the account's home for a link to a file of root's the moment it is made, as mktemp here
# lets it: the run gives root's file to no one.
victim="$scratch/roots-file"
install -m 600 /dev/null "$victim"
mkdir "$scratch/racer"
cat >"$scratch/racer/mktemp" <<RACER
#!/bin/sh
made="\$(/usr/bin/mktemp "\$@")"
case "\$made" in
  /var/lib/$fresh/*) mv "\$made" "\$made.moved" && ln -s "$victim" "\$made" ;;
esac
echo "\$made"
RACER
chmod 755 "$scratch" "$scratch/racer" "$scratch/racer/mktemp"
PATH="$scratch/racer:$PATH" run_as "$fresh" || true
[ "$(stat -c %U "$victim")" = root ] \
  || { echo "the run gave root's file to $fresh through a link in its home"; exit 1; }
# The real runs' group, which other runs on the machine may be using now, never met this test's.
[[ "$(getent group tavrolin-test-shared || true)" != *"$prefix"* ]] \
  || { echo "the test put its accounts into the real runs' group"; exit 1; }
echo "the plain-user script runs as its own accounts alone"
