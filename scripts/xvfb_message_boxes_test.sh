#!/usr/bin/env bash
# The message box tests under Xvfb with a window manager (openbox), on a screen of the given size
# at the given scale (QT_SCALE_FACTOR): every box, the frame the window manager adds and the
# box's buttons lie within the screen, as the X server has them. The tests keep a picture of the
# whole screen for each box in the screenshots folder.
# Usage: xvfb_message_boxes_test.sh UI_TESTS SCREEN SCALE   (SCREEN as "1280x900")
set -euo pipefail
source "$(dirname "$0")/xvfb_common.sh" tests screen scale -- "$@"
xvfb_screen="${screen}x24" xvfb_program 240 QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" \
  bash "$with_window_manager" "$tests" --gtest_filter=MessageBoxes.EveryBoxStaysWithinTheScreen
