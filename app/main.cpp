#include <QString>

#include "app/core/program.h"
#include "app/core/start_check.h"

int main(int argc, char* argv[]) {
    return RunTavrolin(argc, argv, [](CMainFrame* frame) {
        const QString screenshot = qEnvironmentVariable("TAVROLIN_START_SCREENSHOT");
        if (!screenshot.isEmpty()) ScheduleStartCheck(frame, screenshot);
    });
}
