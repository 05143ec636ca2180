#!/usr/bin/env bash
# Runs a command beside a window manager (openbox) on the X server of $DISPLAY, once openbox
# manages the screen, and ends openbox after it; the command's exit status is this script's.
# Needs wait_for from xvfb_common.sh.
# Usage: with_window_manager.sh COMMAND [ARGUMENTS ...]
set -euo pipefail
openbox >/dev/null 2>&1 &
wm=$!
# Openbox manages the screen once it names its check window on the root window.
wait_for '! kill -0 "$wm" 2>/dev/null ||
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
kill -0 "$wm" 2>/dev/null || { echo "openbox did not start"; exit 1; }
status=0
"$@" || status=$?
kill "$wm" 2>/dev/null || true
exit "$status"
