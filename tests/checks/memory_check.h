#pragma once

#include <QString>

class MainFrame;

// Memory check: when TAVROLIN_MEMORY_CHECK names a folder, the check program opens
// "layout.tvl" from it as a second start would hand it over (the script runs the program under
// a memory limit), answers No to every message box, reporting its text and keeping a picture of
// each in "memory_message_<n>.png" (the first is 1). Once the layout has settled it reports how
// many of its pictures loaded (a picture kept without its pixels does not count), keeps a
// picture of the main window in "memory_check.png", sets the dot border of the first morph's
// picture 1 (an edit that clamps its dots again), saves the layout with File > Save, reports
// that and closes the window. A window that stops answering never reports "memory check: done".
// With TAVROLIN_MEMORY_CHECK_ROOM set to a number of MiB, the program may take only that much more
// address space from before the window first paints.
void ScheduleMemoryCheck(MainFrame* frame, const QString& folder);
