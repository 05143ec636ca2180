#!/usr/bin/env bash
# One copy per user, attacked from outside: five starts at once, four times over, make exactly
# one running copy; a copy killed with SIGKILL (the host renamed since) blocks no later start; a
# lock file naming a live process that holds no lock (a dead copy's number, now a `sleep`'s)
# neither; a cleaner that removes the running copy's lock files leaves it the one copy, which
# the next start hands its layout to; and a folder of the right name that another user made in
# the shared temporary folder, with a lock naming a live process of theirs and a socket that
# answers, is never read: the start opens its layout in a window of its own and nothing reaches
# that user. With the runtime folder's name and all the stand-ins taken too, and XDG_STATE_HOME
# naming a folder the other user made first, the start keeps its lock in the user's home (one on
# a way only the user and root can change, as a home is) and names each of the temporary
# folder's; with the home's folder unusable as well it runs alone and says why for each folder,
# in words, and so it does, making nothing in the other user's folder, where the home's state
# folder is a link into it. The other user's part needs root, to act as the other user (65534),
# and is skipped without.
# Usage: xvfb_one_copy_test.sh PROGRAM CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program check layout out -- "$@"
quiet_settings
rm -f "$out"/tavrolin_one_copy_*.png

# The other user's listener: makes the folder open to all, writes a lock naming itself and
# answers Ready to whatever comes, logging every byte it receives.
cat >"$scratch/listener.pl" <<'PERL'
use strict;
use IO::Socket::UNIX;
use Sys::Hostname;
my ($folder, $log) = @ARGV;
mkdir $folder;
chmod 0777, $folder;
open(my $lock, ">", "$folder/tavrolin.lock") or die;
print $lock "$$\ntavrolin\n" . hostname() . "\n";
close $lock;
unlink "$folder/tavrolin.socket";
my $server = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => "$folder/tavrolin.socket",
                                   Listen => 5) or die "listen: $!";
chmod 0777, "$folder/tavrolin.socket";
open(my $ready, ">", "$folder/ready") or die;
close $ready;
while (my $peer = $server->accept) {
  my $got = "";
  for my $answer ("\x01", "") {
    my $bits = "";
    vec($bits, fileno($peer), 1) = 1;
    last unless select(my $readable = $bits, undef, undef, 2);
    my $n = sysread($peer, my $buffer, 1 << 20);
    last unless $n;
    $got .= $buffer;
    syswrite($peer, $answer) if $answer ne "";
  }
  open(my $out, ">>", $log) or die;
  print $out "connection: " . length($got) . " bytes: $got\n";
  close $out;
}
PERL

cat >"$scratch/starts.sh" <<'INNER'
set -euo pipefail
program="$1"; check="$2"; layout="$3"; scratch="$4"; out="$5"
lock="$scratch/run/tavrolin.lock"
# wait_for comes from xvfb_common.sh.
holder() { head -n 1 "$lock" 2>/dev/null || true; }
# run_check NAME COMMAND...: becomes the check program (run it as a job of its own), which
# reports as soon as its window is up and free, into $scratch/NAME.out.
touch "$scratch/now"
run_check() {
  local name="$1"
  shift
  TAVROLIN_START_SCREENSHOT="$out/tavrolin_one_copy_$name.png" TAVROLIN_START_MESSAGES=1 \
    TAVROLIN_START_CHECK_MS=20000 TAVROLIN_START_REPORT_AFTER="$scratch/now" \
    exec "$@" >"$scratch/$name.out" 2>&1
}
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# How many of the starts in pids have ended.
ended() {
  local pid count=0
  for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || count=$((count + 1)); done
  echo "$count"
}

for round in 1 2 3 4; do
  pids=()
  for _ in 1 2 3 4 5; do
    "$program" >"$scratch/round$round.$_.out" 2>&1 &
    pids+=($!)
  done
  # Four hand over to the one that took the lock and end; that one stays.
  wait_for '[ "$(ended)" -ge 4 ]' || true
  running=()
  for pid in "${pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      running+=("$pid")
    elif ! wait "$pid"; then
      echo "round $round: a later start failed: $(cat "$scratch"/round$round.*.out)"
    fi
  done
  if [ ${#running[@]} -ne 1 ] || [ "$(holder)" != "${running[0]}" ]; then
    echo "round $round: ${#running[@]} copies run (${running[*]}), the lock names $(holder)"
  else
    echo "round $round: one copy runs and holds the lock"
  fi
  # Killed the hard way: the next round starts beside its socket and lock file.
  kill -KILL "${running[@]}" 2>/dev/null || true
  wait "${running[@]}" 2>/dev/null || true
done

# A running copy killed with SIGKILL, and the host renamed since: the next start is the first
# copy and says nothing. A start that waited on the killed copy would wait out the hand-over's
# limit and then say that the copy does not answer; how long each start took is printed only,
# since on a busy machine two starts differ by more than any bound that would tell that wait.
start=$(now_ms)
"$check" >/dev/null 2>&1 &
killed=$!
wait_for '[ "$(holder)" = "$killed" ]'
echo "a fresh start held the lock after $(( $(now_ms) - start )) ms"
wait_for '[ -S "$scratch/run/tavrolin.socket" ]'
kill -KILL "$killed"
wait "$killed" 2>/dev/null || true
renamed=(unshare --uts)
[ "$(id -u)" -eq 0 ] || renamed=(unshare -r --uts)
"${renamed[@]}" true 2>/dev/null || renamed=(env)
start=$(now_ms)
run_check after_kill "${renamed[@]}" sh -c '[ "$0" = env ] || hostname renamed-host; exec "$@"' \
  "${renamed[0]}" "$check" "$layout" &
next=$!
wait_for '[ "$(holder)" = "$next" ]'
echo "after a kill the next start held the lock after $(( $(now_ms) - start )) ms"
wait "$next"
sed 's/^/after kill: /' "$scratch/after_kill.out"

# A lock file naming a live process that holds no lock: a dead copy's number, now a sleep's.
sleep 60 &
sleeper=$!
printf '%s\n' "$sleeper" tavrolin "$(hostname)" >"$lock"
run_check number_reused "$check" "$layout" &
next=$!
wait_for '[ "$(holder)" = "$next" ]'
wait "$next"
kill "$sleeper"
sed 's/^/number reused: /' "$scratch/number_reused.out"

# A cleaner removes the running copy's lock files: the next start still hands its layout over,
# and the copy's socket stays.
cp "$layout" "$scratch/cleaned.tvl"
cp "$(dirname "$layout")"/*.jpg "$scratch/"
TAVROLIN_START_SCREENSHOT="$out/tavrolin_one_copy_cleaned.png" TAVROLIN_START_MESSAGES=1 \
  TAVROLIN_START_CHECK_MS=20000 TAVROLIN_START_REPORT_AFTER="$scratch/cleaned" \
  "$check" >"$scratch/cleaned.out" 2>&1 &
copy=$!
wait_for '[ "$(holder)" = "$copy" ] && [ -S "$scratch/run/tavrolin.socket" ]'
# Its window is up, so it answers at once.
wait_for 'xwininfo -root -tree | grep -q "Tavrolin Photo Morpher"'
socket="$(stat -c %i "$scratch/run/tavrolin.socket")"
rm -f "$lock" "$scratch"/temp/tavrolin-*/tavrolin.lock
if timeout 20 "$program" "$scratch/cleaned.tvl" >"$scratch/cleaned_start.out" 2>&1; then
  echo "cleaned: the later start ended"
else
  echo "cleaned: the later start did not hand over: $(head -c 300 "$scratch/cleaned_start.out")"
fi
[ "$(stat -c %i "$scratch/run/tavrolin.socket" 2>&1)" = "$socket" ] \
  || echo "cleaned: the running copy's socket was replaced"
touch "$scratch/cleaned"
wait "$copy"
sed 's/^/cleaned: /' "$scratch/cleaned.out"

# Another user's folder, lock and socket where this user's temporary folder would be.
[ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null || { echo "other user: skipped"; exit 0; }
shared="$scratch/shared"
mkdir "$shared"
chmod 1777 "$shared"
chmod 755 "$scratch"
planted="$shared/tavrolin-$(id -u)"
setpriv --reuid=65534 --regid=65534 --clear-groups \
  perl "$scratch/listener.pl" "$planted" "$shared/received.log" 2>"$scratch/listener.err" &
listener=$!
wait_for '[ -e "$planted/ready" ]'
before="$(ls -A "$planted")"
(run_check other_user env TMPDIR="$shared" "$check" "$layout") || true
kill "$listener"
sed 's/^/other user: /' "$scratch/other_user.out"
if [ -s "$shared/received.log" ]; then
  echo "other user: received $(head -c 300 "$shared/received.log")"
fi
[ "$(ls -A "$planted")" = "$before" ] || echo "other user: their folder changed: $(ls -A "$planted")"
echo "other user: stand-in $(stat -c '%U %a' "$planted-1" 2>&1)"

# Every name in the temporary folder the other user's: the runtime folder Qt would make there,
# the temporary folder's own and its nine stand-ins; and XDG_STATE_HOME names a folder there that
# the other user made first, with the program's folder in it. The user's home lies where a home
# does, on a way only the user and root can change (a scratch home in /tmp is not), so that the
# state folder in it serves.
rm -rf "$planted-1"
runtime="$shared/runtime-$(id -un)"
for folder in "$runtime" "$planted"-{1..9} "$shared/state" "$shared/state/tavrolin"; do
  setpriv --reuid=65534 --regid=65534 --clear-groups mkdir -m 777 "$folder"
done
# on_private_way FOLDER: every folder from the root down to it is root's or this user's, and
# neither its group nor others may write in it.
on_private_way() {
  local way="" rest owner mode
  rest="$(realpath -e "$1" 2>/dev/null)" || return 1
  rest="${rest#/}"
  while :; do
    read -r owner mode < <(stat -c '%u %a' "${way:-/}")
    [ "$owner" -eq 0 ] || [ "$owner" -eq "$(id -u)" ] || return 1
    (( (8#$mode & 8#022) == 0 )) || return 1
    [ -n "$rest" ] || return 0
    way="$way/${rest%%/*}"
    if [[ "$rest" == */* ]]; then rest="${rest#*/}"; else rest=""; fi
  done
}
own_home="$(getent passwd "$(id -u)" | cut -d: -f6)"
if ! on_private_way "$own_home"; then
  echo "every name: skipped: the user's home $own_home is not on a way only root and the user change"
  exit 0
fi
home="$(mktemp -d -p "$own_home" .tavrolin-home-XXXXXX)"
trap 'rm -rf "$home"' EXIT
(run_check every_name env -u XDG_RUNTIME_DIR TMPDIR="$shared" XDG_STATE_HOME="$shared/state" \
  HOME="$home" "$check" "$layout") || true
sed 's/^/every name: /' "$scratch/every_name.out"
echo "every name: home $(stat -c '%U %a' "$home/.local/state/tavrolin" 2>&1)"
# And the folder in the home unusable too: a file in its place.
rm -rf "$home/.local/state/tavrolin"
touch "$home/.local/state/tavrolin"
(run_check alone env -u XDG_RUNTIME_DIR TMPDIR="$shared" XDG_STATE_HOME="$shared/state" \
  HOME="$home" "$check" "$layout") || true
sed 's/^/alone: /' "$scratch/alone.out"
# And the home's state folder a link into the other user's: nothing of the user's is made there.
rm -rf "$home/.local/state"
ln -s "$shared/state" "$home/.local/state"
before="$(ls -A "$shared/state")"
(run_check linked env -u XDG_RUNTIME_DIR TMPDIR="$shared" XDG_STATE_HOME="$shared/state" \
  HOME="$home" "$check" "$layout") || true
sed 's/^/linked: /' "$scratch/linked.out"
[ "$(ls -A "$shared/state")" = "$before" ] || echo "linked: the other user's folder changed"
INNER

xvfb_program 150 bash "$scratch/starts.sh" "$program" "$check" "$layout" "$scratch" "$out" \
  | tee "$scratch/report"
report="$(cat "$scratch/report")"
for round in 1 2 3 4; do
  grep -q "^round $round: one copy runs and holds the lock$" <<<"$report" \
    || { echo "round $round of five starts at once did not make exactly one copy"; exit 1; }
done
for part in "after kill" "number reused"; do
  grep -q "^$part: screenshot: saved" <<<"$report" || { echo "$part: no window"; exit 1; }
  grep -Eq "^$part: pictures: 2: .*Starting Picture - astronaut.jpg" <<<"$report" \
    || { echo "$part: the start did not open its layout"; exit 1; }
  ! grep -q "^$part: message:" <<<"$report" || { echo "$part: the start was told something"; exit 1; }
done
planted_name="tavrolin-$(id -u)"
if ! grep -q "^other user: skipped" <<<"$report"; then
  grep -Eq "^other user: pictures: 2: .*Starting Picture - astronaut.jpg" <<<"$report" \
    || { echo "the start handed its layout to another user's socket"; exit 1; }
  # One warning names the other user's folder, and nothing else is said.
  [ "$(grep -c "^other user: message:" <<<"$report")" -eq 1 ] \
    && grep -q "^other user: message:.*belong to another user" <<<"$report" \
    && grep -q "^other user: message:.*/$planted_name " <<<"$report" \
    || { echo "other user: not told once of the other user's folder"; exit 1; }
  ! grep -q "^other user: received" <<<"$report" \
    || { echo "something reached the other user's socket"; exit 1; }
  ! grep -q "^other user: their folder changed" <<<"$report"
  grep -q "^other user: stand-in root 700$" <<<"$report" \
    || { echo "no private stand-in for the temporary folder"; exit 1; }
fi
if grep -q "^every name: skipped" <<<"$report"; then
  grep "^every name: skipped" <<<"$report"
elif ! grep -q "^other user: skipped" <<<"$report"; then
  grep -Eq "^every name: pictures: 2: .*Starting Picture - astronaut.jpg" <<<"$report" \
    || { echo "every name taken: the start did not open its layout"; exit 1; }
  grep -q "^every name: home root 700$" <<<"$report" \
    || { echo "every name taken: no private folder in the home"; exit 1; }
  told="$(grep "^every name: message:" <<<"$report" || true)"
  for folder in "runtime-$(id -un)" "$planted_name" "$planted_name"-{1..9}; do
    [ "$(wc -l <<<"$told")" -eq 1 ] && grep -q "/$folder " <<<"$told" \
      || { echo "every name taken: not told once of $folder: $told"; exit 1; }
  done
  told="$(grep "^alone: message:" <<<"$report" || true)"
  [ "$(grep -o "Belongs to another user" <<<"$told" | wc -l)" -eq 11 ] \
    || { echo "alone: the folders passed over are not each said to be another user's: $told"; exit 1; }
  ! grep -q "ERR_\|Q_\|WARN_" <<<"$told" || { echo "alone: a text shows its key: $told"; exit 1; }
  grep -Eq "^alone: pictures: 2: .*Starting Picture - astronaut.jpg" <<<"$report"
  # The state folders, the one given and the home's that leads into the other user's, are
  # named with the folder on the way that others can change.
  told="$(grep "^linked: message:" <<<"$report" || true)"
  for folder in "$scratch/shared/state/tavrolin" "/\.tavrolin-home-[^/ ]*/\.local/state/tavrolin"; do
    grep -Eq "$folder: Other users can change /[^,]*, on the way to it" <<<"$told" \
      || { echo "linked: $folder not named with the way others can change: $told"; exit 1; }
  done
  grep -Eq "^linked: pictures: 2: .*Starting Picture - astronaut.jpg" <<<"$report" \
    || { echo "linked: the start did not open its layout"; exit 1; }
  ! grep -q "^linked: the other user's folder changed" <<<"$report" \
    || { echo "linked: something was made in the other user's folder"; exit 1; }
fi
grep -q "^cleaned: the later start ended$" <<<"$report" \
  || { echo "after the lock files were removed the later start did not hand over"; exit 1; }
! grep -q "^cleaned: the running copy's socket was replaced" <<<"$report" \
  || { echo "after the lock files were removed a later start replaced the running copy's socket"; exit 1; }
grep -Eq "^cleaned: pictures: 2: .*Starting Picture - astronaut.jpg" <<<"$report" \
  || { echo "after the lock files were removed the running copy did not open the layout"; exit 1; }
echo "screenshots kept in $out"
