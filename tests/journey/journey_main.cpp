// The whole program as a new user meets it, driven through its own widgets under a real display:
// the same start as the program itself, then the journey's steps. Files and screenshots go to
// the folder named by TAVROLIN_JOURNEY_OUT; the exit code is 0 only when every step passed.
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "app/core/app_folders.h"
#include "app/core/program.h"
#include "app/frame/main_frame.h"
#include "tests/journey/journey_driver.h"

int main(int argc, char* argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    const QDir out(qEnvironmentVariable("TAVROLIN_JOURNEY_OUT", QStringLiteral(".")));
    bool passed = false;
    const int code = RunTavrolin(argc, argv, [&](CMainFrame* frame) {
        auto* shown = new QTimer(frame);
        QObject::connect(shown, &QTimer::timeout, frame, [&, frame, shown] {
            if (frame->windowHandle() == nullptr || !frame->windowHandle()->isExposed()) return;
            shown->stop();
            std::printf("start-up to a shown main window: %lld ms\n",
                        static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
            // The journey runs once the start-up timer's own actions are done.
            QTimer::singleShot(1000, frame, [&, frame] {
                JourneyDriver journey(frame, QDir(FindDataFolder()), out);
                passed = journey.Run();
                frame->close();
            });
        });
        shown->start(5);
    });
    return code == 0 && passed ? 0 : 1;
}
