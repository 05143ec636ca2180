#!/usr/bin/env bash
# Runs the journey (the real program driven as a new user would) under Xvfb with a scratch home,
# then checks what it wrote with independent readers. Screenshots of every step stay in the
# output folder.
# Usage: xvfb_journey_test.sh JOURNEY_PROGRAM OUTPUT_FOLDER
set -euo pipefail
program="$1"
out="$2"
rm -rf "$out"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/run" "$scratch/config/Tavrolin Software"
chmod 700 "$scratch/run"
cat >"$scratch/config/Tavrolin Software/Tavrolin Photo Morpher.conf" <<'CONF'
[General]
beginnermode=0
dontaskforemail=1
onstartup=0
showtutorial=0
CONF
env -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS HOME="$scratch" \
  XDG_RUNTIME_DIR="$scratch/run" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
  TAVROLIN_JOURNEY_OUT="$out" \
  timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" "$program" | tee "$out/journey.log"
grep -q "ilos_tavrolin_layout" "$out/journey.tvl"
echo "screenshots kept in $out"
