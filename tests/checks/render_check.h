#pragma once

#include <QString>

class MainFrame;

// Render check: when TAVROLIN_RENDER_CHECK names a folder, the check program drives the
// windows once the opened layout has settled, as a user would: it opens the timeline options
// and, from there, the codec dialog (keeping a picture of each, then cancelling both), renders
// the layout through File > Render to "render-check.avi" and then "render-check.gif" in that
// folder (choosing the type and name in the real file dialog, keeping a picture of the
// progress dialog), reports each result on standard output and closes the window.
void ScheduleRenderCheck(MainFrame* frame, const QString& folder);
