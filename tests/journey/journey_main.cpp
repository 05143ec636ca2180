// The whole program as a new user meets it, driven through its own widgets under a real display:
// the same start as the program itself, then the journey's steps. Files and screenshots go to
// the folder named by TAVROLIN_JOURNEY_OUT; the exit code is 0 only when every step passed.
// With TAVROLIN_JOURNEY_DECLINE_RENDER (or TAVROLIN_JOURNEY_ACCEPT_RENDER) naming a file, it
// only answers No (or Yes) to the automatic render of the layout on its command line, once the
// file TAVROLIN_JOURNEY_ANSWER_AFTER names exists when that is set; with
// TAVROLIN_JOURNEY_END_BY_SIGTERM set, once any box that follows is answered, it ends the program
// as a session's end does, by SIGTERM, instead of closing its window; with
// TAVROLIN_JOURNEY_CLOSES_ITSELF set, it leaves the close to the program (a layout that closes it
// after its render) and fails where none comes. With TAVROLIN_JOURNEY_EXPECT_MESSAGE naming a
// text, one message containing it must show over the main window after the render. With
// TAVROLIN_JOURNEY_REPLACE set, a render agreed to replaces the older file it asks about.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <memory>

#include "app/core/app_folders.h"
#include "app/core/program.h"
#include "app/frame/layout_guard.h"
#include "app/frame/main_frame.h"
#include "tests/journey/journey_driver.h"

int main(int argc, char* argv[]) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    const QDir out(qEnvironmentVariable("TAVROLIN_JOURNEY_OUT", QStringLiteral(".")));
    bool passed = false;
    const QString declined = qEnvironmentVariable("TAVROLIN_JOURNEY_DECLINE_RENDER");
    const QString accepted = qEnvironmentVariable("TAVROLIN_JOURNEY_ACCEPT_RENDER");
    const bool endBySignal = qEnvironmentVariableIsSet("TAVROLIN_JOURNEY_END_BY_SIGTERM");
    const bool closesItself = qEnvironmentVariableIsSet("TAVROLIN_JOURNEY_CLOSES_ITSELF");
    std::unique_ptr<JourneyDriver> journey;
    bool judged = false;
    bool closedByJourney = false;
    const auto judge = [&] {
        if (judged) return;
        judged = true;
        passed = journey->automaticRenderAnswered(declined.isEmpty() ? accepted : declined);
    };
    const int code = RunTavrolin(argc, argv, [&](MainFrame* frame) {
        journey = std::make_unique<JourneyDriver>(frame, QDir(FindDataFolder()), out);
        if (!declined.isEmpty() || !accepted.isEmpty()) {
            // The question comes as soon as the layout has opened; once it is answered and
            // whatever the answer set off is over, the program closes.
            journey->answerAutomaticRender(declined.isEmpty(),
                                           qEnvironmentVariable("TAVROLIN_JOURNEY_ANSWER_AFTER"),
                                           qEnvironmentVariableIsSet("TAVROLIN_JOURNEY_REPLACE"),
                                           qEnvironmentVariable("TAVROLIN_JOURNEY_EXPECT_MESSAGE"));
            auto* answered = new QTimer(frame);
            // A render waits for its worker in a loop of its own, where this timer fires too,
            // while no dialog may be up: it is left to end before the answer is judged.
            QObject::connect(answered, &QTimer::timeout, frame, [&, frame, answered] {
                if (journey->waitingForDialog() || QApplication::activeModalWidget() != nullptr ||
                    IsRenderRunning())
                    return;
                answered->stop();
                judge();
                if (endBySignal) {
                    std::printf("ready for SIGTERM: %lld\n", QCoreApplication::applicationPid());
                    std::fflush(stdout);
                } else if (closesItself) {
                    // A limit that only a program that never closes reaches.
                    QTimer::singleShot(60000, frame, [&, frame] {
                        closedByJourney = true;
                        frame->close();
                    });
                } else {
                    closedByJourney = true;
                    frame->close();
                }
            });
            answered->start(50);
            // A layout that closes the program after its render may do so before the timer
            // above has seen the render end: the answer is judged then.
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, frame, [&] {
                judge();
                if (!closesItself) return;
                if (closedByJourney) {
                    std::printf("FAILED: the program did not close after the render\n");
                    passed = false;
                } else {
                    std::printf("closed by the program after the render\n");
                }
                std::fflush(stdout);
            });
            return;
        }
        auto* shown = new QTimer(frame);
        QObject::connect(shown, &QTimer::timeout, frame, [&, frame, shown] {
            if (frame->windowHandle() == nullptr || !frame->windowHandle()->isExposed()) return;
            shown->stop();
            std::printf("start-up to a shown main window: %lld ms\n",
                        static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
            // The journey runs once the start-up timer's own actions are done.
            QTimer::singleShot(1000, frame, [&, frame] {
                passed = journey->run();
                frame->close();
            });
        });
        shown->start(5);
    });
    journey.reset();
    return code == 0 && passed ? 0 : 1;
}
