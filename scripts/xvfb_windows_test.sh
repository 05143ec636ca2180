#!/usr/bin/env bash
# The main window's windows under Xvfb with a window manager (openbox), driven by the windows
# check program: the picture that the commands reach in the tab groups, the Window menu, the
# pictures of a layout opened at start-up without tabs, a floating preview that comes back where
# it was after File > Exit, a key moved in Customize, what the file dialogs show and where they
# start, and a timeline that a small window squeezed, back at its height once the window is
# maximised and after a restart. Screenshots stay in the output folder.
# Usage: xvfb_windows_test.sh CHECK_PROGRAM LAYOUT OUTPUT_FOLDER
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" program layout out -- "$@"
# Screenshots of an earlier run would mislead: the folder starts empty.
rm -rf "$out"
mkdir "$out"
cp "$layout" "$scratch/layout.tvl"
cp "$(dirname "$layout")"/*.jpg "$scratch/"

failed=0
run() {  # run CHECK
  echo "== $1"
  xvfb_program 90 TAVROLIN_WINDOWS_CHECK="$1" TAVROLIN_WINDOWS_OUT="$out" \
    bash "$with_window_manager" "$program" "$scratch/layout.tvl" | tee "$out/$1.log" \
    || failed=1
}
quiet_settings
run groups
quiet_settings viewtabs=1360
run notabs
quiet_settings
run floating
grep -q '^showpreview=1$' "$settings_file" \
  || { echo "File > Exit wrote $(grep showpreview "$settings_file")"; failed=1; }
run restored
quiet_settings
run keys
quiet_settings
run files
quiet_settings
run squeeze
run squeezed
echo "screenshots kept in $out"
exit "$failed"
