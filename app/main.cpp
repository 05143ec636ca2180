#include <QString>

#include "app/core/dialog_check.h"
#include "app/core/program.h"
#include "app/core/render_check.h"
#include "app/core/start_check.h"
#include "app/views/drag_check.h"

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
    });
}
