#pragma once

#include <QCursor>

#include "app/views/picture_tools.h"

// The cursor shapes of the picture tools: the open hand for panning (hot spot 6, 2), magnifiers
// with a plus or a minus (7, 7), and the selection crosshair (8, 8) alone or with a small plus
// or minus. Drawn once, 32 x 32, black on a white rim.
QCursor PictureCursorShape(PictureCursor cursor);
