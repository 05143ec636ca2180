// The real program with one of the window checks driving it: the same start as the program
// itself, then the check that its variable names (TAVROLIN_START_SCREENSHOT,
// TAVROLIN_DRAG_CHECK, TAVROLIN_RENDER_CHECK, TAVROLIN_DIALOG_CHECK or TAVROLIN_MEMORY_CHECK).
// With none set it runs as the program does.
#include <QString>

#include "app/core/program.h"
#include "tests/checks/dialog_check.h"
#include "tests/checks/drag_check.h"
#include "tests/checks/memory_check.h"
#include "tests/checks/render_check.h"
#include "tests/checks/start_check.h"

int main(int argc, char* argv[]) {
    return RunTavrolin(argc, argv, [](MainFrame* frame) {
        const QString screenshot = qEnvironmentVariable("TAVROLIN_START_SCREENSHOT");
        if (!screenshot.isEmpty()) ScheduleStartCheck(frame, screenshot);
        const QString dragFolder = qEnvironmentVariable("TAVROLIN_DRAG_CHECK");
        if (!dragFolder.isEmpty()) ScheduleDragCheck(frame, dragFolder);
        const QString renderCheck = qEnvironmentVariable("TAVROLIN_RENDER_CHECK");
        if (!renderCheck.isEmpty()) ScheduleRenderCheck(frame, renderCheck);
        const QString dialogCheck = qEnvironmentVariable("TAVROLIN_DIALOG_CHECK");
        if (!dialogCheck.isEmpty()) ScheduleDialogCheck(frame, dialogCheck);
        const QString memoryCheck = qEnvironmentVariable("TAVROLIN_MEMORY_CHECK");
        if (!memoryCheck.isEmpty()) ScheduleMemoryCheck(frame, memoryCheck);
    });
}
