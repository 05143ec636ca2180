# Sourced by the Xvfb tests with the names of the test's arguments and then the arguments:
#   source "$(dirname "$0")/xvfb_common.sh" program layout out -- "$@"
# Sets each name to its argument, the output folder (out) made and given as an absolute path, and
# gives one scratch home for a run of the real program: $scratch (removed at exit) with the
# user-only runtime folder, a temporary folder (a running copy keeps a lock there too, which the
# copies of tests running beside it must not find) and the settings folder, quiet_settings to
# write settings that keep the start-up dialogs away, and xvfb_program to run the program under
# its own X server with that home, wait_for to wait for a condition, and with_window_manager, a
# script that runs a command there beside a window manager.

own_x_server="$(dirname "${BASH_SOURCE[0]}")/on_own_x_server.sh"
with_window_manager="$(dirname "${BASH_SOURCE[0]}")/with_window_manager.sh"
names=()
while [ "$1" != -- ]; do
  names+=("$1")
  shift
done
shift
if [ $# -ne ${#names[@]} ]; then
  grep -m1 '^# Usage: ' "$0" | cut -c3- >&2
  exit 2
fi
for name in "${names[@]}"; do
  printf -v "$name" '%s' "$1"
  shift
done
unset names name
if [ -n "${out:-}" ]; then
  mkdir -p "$out"
  out="$(cd "$out" && pwd)"
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/run" "$scratch/temp" "$scratch/config/Tavrolin Software"
chmod 700 "$scratch/run"
settings_file="$scratch/config/Tavrolin Software/Tavrolin Photo Morpher.conf"

# No layout wizard, tutorial or sign-up question at start (a modal dialog would keep the program
# from closing); each argument is one more settings line.
quiet_settings() {
  printf '%s\n' "[General]" "beginnermode=0" "dontaskforemail=1" "onstartup=0" "showtutorial=0" \
    "$@" >"$settings_file"
}

# xvfb_program SECONDS [NAME=value ...] PROGRAM [ARGUMENTS ...], on a screen of 1280 x 800, or
# as xvfb_screen says ("1024x600x24").
xvfb_program() {
  local limit="$1"
  shift
  local assignments=()
  while [ $# -gt 0 ] && [[ "$1" =~ ^[A-Z_][A-Z0-9_]*= ]]; do
    assignments+=("$1")
    shift
  done
  env -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS HOME="$scratch" \
    XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch/temp" XDG_CONFIG_HOME="$scratch/config" \
    XDG_DATA_HOME="$scratch/data" "${assignments[@]}" \
    timeout "$limit" bash "$own_x_server" "${xvfb_screen:-1280x800x24}" "$@"
}

# wait_for CONDITION: evaluates the shell condition until it holds; false, saying so, after a
# minute, a limit only a broken run reaches, on a machine however busy. Exported, so that the
# scripts the tests run on their X servers have it too.
wait_for() {
  local deadline=$((SECONDS + 60))
  until eval "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "gave up waiting for: $1"; return 1; }
    sleep 0.1
  done
}
export -f wait_for

# photo_layout FOLDER PHOTO COUNT WIDTH HEIGHT: a layout.tvl in FOLDER of COUNT pictures, each a
# link to PHOTO (p01.jpg, p02.jpg, ...), in morphs from each picture to the next.
photo_layout() {
  local folder="$1" photo="$2" count="$3" width="$4" height="$5" i
  mkdir -p "$folder"
  for i in $(seq 1 "$count"); do ln -s "$photo" "$(printf '%s/p%02d.jpg' "$folder" "$i")"; done
  {
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<ilos_tavrolin_layout xmlns:ilos_tavrolin_layout="https://www.ilos-tavrolin.example/">'
    echo "<options><version value=\"3.16\"/><size width=\"$width\" height=\"$height\"/></options>"
    echo '<morphs>'
    for i in $(seq 1 $((count - 1))); do
      printf '<morph pic1="p%02d.jpg" pic2="p%02d.jpg"/>\n' "$i" $((i + 1))
    done
    echo '</morphs></ilos_tavrolin_layout>'
  } >"$folder/layout.tvl"
}
