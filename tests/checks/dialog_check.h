#pragma once

#include <QString>

class MainFrame;

// Dialog check: when TAVROLIN_DIALOG_CHECK names a folder, the check program opens, once the
// layout has settled, its dialogs from their commands: the customise-item dialog (dot defaults),
// the e-mail sign-up, the morph options, the picture layout, the fade graphs, the help pane
// beside the layout, the insert key frame dialog, the interpolate dialog on the first morph's
// key frame at 50%, the input movie options of the second morph's second picture, the
// preferences and, through the timeline options and the codec dialog's configure button for
// the DV encoder, the DV format dialog. It keeps a picture of each in that folder, cancels them
// all, reports each on standard output and closes the window.
void ScheduleDialogCheck(MainFrame* frame, const QString& folder);
