#pragma once

#include <QString>

class MainFrame;

// Drag check: when TAVROLIN_DRAG_CHECK names a folder, the check program waits until its
// windows have settled, shows the triangles in the pictures, grabs the screen, drags the first
// dot of the active picture window with the move-dots tool through the view's own mouse
// handling, grabs the screen again, saves the layout, reports on standard output where the dot
// went, and closes the window.
void ScheduleDragCheck(MainFrame* frame, const QString& folder);
