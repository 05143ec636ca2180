#pragma once

#include <QString>

class CMainFrame;

// Dialog check for CI: when TAVROLIN_DIALOG_CHECK names a folder, the program opens, once the
// layout has settled, the customise-item dialog from the dot-default command, the sign-up
// dialog from Keep Me Informed and, through the timeline options and the codec dialog's
// configure button for the DV encoder, the DV format dialog; it keeps a picture of each in
// that folder, cancels them all, reports each on standard output and closes the window.
void ScheduleDialogCheck(CMainFrame* frame, const QString& folder);
