#include "tests/checks/start_check.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "app/frame/main_frame.h"
#include "app/preview/preview_view.h"
#include "app/timeline/timeline_view.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"

namespace {
constexpr int SettleMs = 1500;
// How long a report waits at most for what it waits for; only a broken run reaches it, however
// busy the machine.
constexpr int ReportLimitMs = 60000;
// With TAVROLIN_START_PLAY the report waits until the preview has drawn this many frames.
constexpr int PlayedFrames = 10;

// A check that hands a layout over from a second start needs the window to stay a while.
int SettleTime() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TAVROLIN_START_CHECK_MS", &ok);
    return ok && ms > 0 && ms <= 600000 ? ms : SettleMs;
}

constexpr int TheEngineColumnLimit = 4096;

// What the timeline strip and the preview show: the buttons in sight and whether the preview
// has been drawing frames.
void ReportStripAndPreview(MainFrame* frame) {
    if (auto* view = frame->findChild<TimelineView*>()) {
        int withThumbnails = 0;
        for (int j = 0; j < TheEngineColumnLimit; ++j) {
            const ThumbnailButton* button = view->columnButton(j);
            if (button != nullptr && button->hasThumbnail()) ++withThumbnails;
        }
        std::printf("timeline strip: %d morph buttons, %d column buttons with thumbnails\n",
                    view->morphButtonCount(), withThumbnails);
    }
    if (auto* viewer = frame->findChild<PreviewView*>()) {
        std::printf("preview: %s, %d frames drawn\n", frame->isPlaying() ? "playing" : "stopped",
                    viewer->framesDrawn());
    }
}

// The preview has drawn PlayedFrames frames and every column of the timeline strip shows its
// thumbnail, which pictures made on other threads bring in their own time.
bool PlayedAndDrawn(MainFrame* frame) {
    auto* viewer = frame->findChild<PreviewView*>();
    auto* view = frame->findChild<TimelineView*>();
    if (viewer == nullptr || view == nullptr || viewer->framesDrawn() < PlayedFrames) return false;
    for (int j = 0; j < view->columnButtonCount(); ++j) {
        const ThumbnailButton* button = view->columnButton(j);
        if (button != nullptr && !button->hasThumbnail()) return false;
    }
    return true;
}

constexpr int MessagePollMs = 200;

// Each message box that opens while the check runs, from the program's first moment on (the
// start-up opens the command line's layout, and its questions, before the window is up), is
// reported ("message: " and its text) as soon as it is seen, shot beside the screenshot (the box
// seen first) and answered with OK once it has been up for a poll period and the file that
// TAVROLIN_START_ANSWER_AFTER names exists (at once without it).
void AnswerMessages() {
    const QString pngPath = qEnvironmentVariable("TAVROLIN_START_SCREENSHOT");
    if (pngPath.isEmpty() || qEnvironmentVariableIsEmpty("TAVROLIN_START_MESSAGES")) return;
    const QString answerAfter = qEnvironmentVariable("TAVROLIN_START_ANSWER_AFTER");
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(
        poll, &QTimer::timeout, poll,
        [pngPath, answerAfter, seen = QPointer<QMessageBox>(), shots = 0]() mutable {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box != seen) {
                seen = box;
                if (box == nullptr) return;
                QString text = box->text().remove(QChar(0x200B));  // without the places to wrap
                text.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' '));
                ReportCheckLine(QStringLiteral("message: ") + text);
                return;
            }
            if (!answerAfter.isEmpty() && !QFile::exists(answerAfter)) return;
            if (shots++ == 0) {
                QString shot = pngPath;
                shot.replace(QStringLiteral(".png"), QStringLiteral("_message.png"));
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(shot, "PNG");
            }
            seen = nullptr;
            box->done(QMessageBox::Ok);
        });
    poll->start(MessagePollMs);
}
Q_COREAPP_STARTUP_FUNCTION(AnswerMessages)

// The open layout's path as the system names it, or "none".
QByteArray OpenLayoutPath() {
    if (!TheEngine().IsLayoutOpen()) return "none";
    const std::string path = TheEngine().GetLayoutPath();
    return path.empty() ? QByteArray("untitled") : QByteArray(path.c_str());
}

// Opens the About box as soon as the window is up and keeps it open until `untilFile` exists
// and a layout a later start handed over waits behind it. Meanwhile each new note of the status
// bar on the layouts that wait is reported ("waiting: " and the note) once the screen has been
// shot ("_waiting.png"); then it reports which layout was open under it ("dialog closed: " and
// the path) and what the status bar said of the waiting one ("status: "), and closes it.
void HoldADialogOpen(MainFrame* frame, const QString& untilFile, const QString& pngPath) {
    QString shot = pngPath;
    shot.replace(QStringLiteral(".png"), QStringLiteral("_waiting.png"));
    QTimer::singleShot(0, frame, [frame, untilFile, shot] {
        auto* poll = new QTimer(frame);
        QObject::connect(
            poll, &QTimer::timeout, frame,
            [frame, poll, untilFile, shot, told = QString()]() mutable {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr || !frame->hasWaitingHandOvers()) return;
                const QString note = frame->statusPane()->text();
                if (!note.isEmpty() && note != told) {
                    told = note;
                    if (QScreen* screen = QGuiApplication::primaryScreen())
                        screen->grabWindow(0).save(shot, "PNG");
                    ReportCheckLine(QStringLiteral("waiting: ") + note);
                }
                if (!QFile::exists(untilFile)) return;
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(shot, "PNG");
                ReportCheckBytes("dialog closed: " + OpenLayoutPath());
                ReportCheckLine(QStringLiteral("status: ") + frame->statusPane()->text());
                poll->stop();
                dialog->reject();
            });
        poll->start(MessagePollMs);
        frame->showAboutDialog();
    });
}

QAction* FirstItemWithATip(const QMenu* menu) {
    for (QAction* action : menu->actions())
        if (action->isVisible() && !action->statusTip().isEmpty()) return action;
    return nullptr;
}

// "whole" when all of the label's text is in sight, else "hidden" or "cut".
QString HowMuchShows(const QLabel* label) {
    if (!label->isVisible()) return QStringLiteral("hidden");
    return label->width() < label->sizeHint().width() ? QStringLiteral("cut")
                                                      : QStringLiteral("whole");
}

// Opens the menu bar's first menu as a click on it would once the window shows, puts the pointer
// on its first item that has a tip, and keeps the menu open until `untilFile` exists and a layout
// a later start handed over waits behind it ("menu: held open" once the item is highlighted).
// Then shoots the screen ("_waiting.png"), reports which layout was open under the menu ("menu
// closed: " and the path), what the status bar said of the waiting one ("status: "), the tip
// beside it ("tip: ") and whether the note shows whole ("note: whole", else "note: hidden" or
// "note: cut"), and closes the menu.
void HoldAMenuOpen(MainFrame* frame, const QString& untilFile, const QString& pngPath) {
    auto* poll = new QTimer(frame);
    QObject::connect(
        poll, &QTimer::timeout, frame, [frame, poll, untilFile, pngPath, held = false]() mutable {
            QMenuBar* bar = frame->menuBar();
            QAction* opener = bar->actions().isEmpty() ? nullptr : bar->actions().first();
            QMenu* menu = opener != nullptr ? opener->menu() : nullptr;
            if (menu == nullptr || !frame->isVisible() || frame->windowHandle() == nullptr ||
                !frame->windowHandle()->isExposed())
                return;
            if (!menu->isVisible()) {
                bar->setActiveAction(opener);
                return;
            }
            QAction* item = FirstItemWithATip(menu);
            if (item != nullptr && menu->activeAction() != item) {
                QCursor::setPos(menu->mapToGlobal(menu->actionGeometry(item).center()));
                return;
            }
            if (!std::exchange(held, true)) ReportCheckLine(QStringLiteral("menu: held open"));
            if (!QFile::exists(untilFile) || !frame->hasWaitingHandOvers()) return;
            QString shot = pngPath;
            shot.replace(QStringLiteral(".png"), QStringLiteral("_waiting.png"));
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(shot, "PNG");
            const QLabel* note = frame->statusPane();
            ReportCheckBytes("menu closed: " + OpenLayoutPath());
            ReportCheckLine(QStringLiteral("status: ") + note->text());
            ReportCheckLine(QStringLiteral("tip: ") + frame->statusBar()->currentMessage());
            ReportCheckLine(QStringLiteral("note: ") + HowMuchShows(note));
            poll->stop();
            menu->hide();
        });
    poll->start(MessagePollMs);
}

// Opens the menu bar's first menu as a click on it would, and once the menu shows on the screen
// keeps a picture of the screen ("_menu.png"), reports it ("menu: shown, " and how many entries)
// and closes it; then `next`.
void ShowFirstMenu(MainFrame* frame, const QString& pngPath, const std::function<void()>& next) {
    QMenuBar* bar = frame->menuBar();
    QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().first();
    if (first == nullptr || first->menu() == nullptr) {
        ReportCheckLine(QStringLiteral("menu: none"));
        next();
        return;
    }
    QMenu* menu = first->menu();
    bar->setActiveAction(first);
    auto* poll = new QTimer(frame);
    QObject::connect(
        poll, &QTimer::timeout, frame,
        [menu, poll, pngPath, next, limit = QDeadlineTimer(ReportLimitMs)] {
            const bool shown = menu->isVisible() && menu->windowHandle() != nullptr &&
                               menu->windowHandle()->isExposed();
            if (!shown && !limit.hasExpired()) return;
            poll->deleteLater();
            if (shown) {
                QString shot = pngPath;
                shot.replace(QStringLiteral(".png"), QStringLiteral("_menu.png"));
                if (QScreen* screen = QGuiApplication::primaryScreen())
                    screen->grabWindow(0).save(shot, "PNG");
                ReportCheckLine(
                    QStringLiteral("menu: shown, %1 entries").arg(menu->actions().size()));
                menu->hide();
            } else {
                ReportCheckLine(QStringLiteral("menu: not shown"));
            }
            next();
        });
    poll->start(MessagePollMs);
}

// Grabs the screen, reports the window and closes it as a user would.
void ReportAndClose(MainFrame* frame, const QString& pngPath) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const bool saved = screen != nullptr && screen->grabWindow(0).save(pngPath, "PNG");
    QStringList menus;
    for (QAction* action : frame->menuBar()->actions()) {
        if (action->menu() != nullptr) menus << action->text();
    }
    std::printf("screenshot: %s\n", saved ? "saved" : "failed");
    std::printf("title: %s\n", frame->windowTitle().toUtf8().constData());
    std::printf("menubar: %s %lld menus (%s)\n",
                frame->menuBar()->isVisible() ? "visible" : "hidden",
                static_cast<long long>(menus.size()), menus.join(", ").toUtf8().constData());
    std::printf("statusbar: %s\n", frame->statusBar()->isVisible() ? "visible" : "hidden");
    std::printf("maximized: %s\n", frame->isMaximized() ? "yes" : "no");
    QWidget* modal = QApplication::activeModalWidget();
    std::printf("modal: %s\n", modal != nullptr ? modal->metaObject()->className() : "none");
    ReportCheckBytes("layout: " + OpenLayoutPath());
    for (const QString& line : frame->describeWindows())
        std::printf("%s\n", line.toUtf8().constData());
    ReportStripAndPreview(frame);
    std::fflush(stdout);
    frame->close();
}

}  // namespace

void ScheduleStartCheck(MainFrame* frame, const QString& pngPath) {
    // Messages are answered from the program's first moment on (AnswerMessages).
    const bool answering = !qEnvironmentVariableIsEmpty("TAVROLIN_START_MESSAGES");
    const QString dialogUntil = qEnvironmentVariable("TAVROLIN_START_DIALOG_UNTIL");
    if (!dialogUntil.isEmpty()) HoldADialogOpen(frame, dialogUntil, pngPath);
    const QString menuUntil = qEnvironmentVariable("TAVROLIN_START_MENU_UNTIL");
    if (!menuUntil.isEmpty()) HoldAMenuOpen(frame, menuUntil, pngPath);
    // TAVROLIN_START_PLAY starts the preview playing before the grab.
    const bool playing = !qEnvironmentVariableIsEmpty("TAVROLIN_START_PLAY");
    if (playing) QTimer::singleShot(300, frame, [frame] { frame->sendCommand(ID_PREVIEW_PLAY); });
    auto reported = std::make_shared<bool>(false);
    auto report = [frame, pngPath, reported] {
        if (*reported) return;
        *reported = true;
        ReportAndClose(frame, pngPath);
    };
    const QString menuAfter = qEnvironmentVariable("TAVROLIN_START_MENU_AFTER");
    if (!menuAfter.isEmpty()) {
        auto* poll = new QTimer(frame);
        QObject::connect(poll, &QTimer::timeout, frame, [frame, poll, menuAfter, pngPath] {
            if (!QFile::exists(menuAfter)) return;
            poll->stop();
            ShowFirstMenu(frame, pngPath, [] {});
        });
        poll->start(MessagePollMs);
    }
    // After the settling time the report waits for each message to be answered and told, and
    // for the preview to have played: on a busy machine these take longer than any fixed time.
    auto settled = [frame, answering, playing] {
        if (answering && qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr)
            return false;
        return !playing || PlayedAndDrawn(frame);
    };
    QTimer::singleShot(SettleTime(), frame, [frame, report, settled] {
        auto* poll = new QTimer(frame);
        QObject::connect(poll, &QTimer::timeout, frame,
                         [poll, report, settled, limit = QDeadlineTimer(ReportLimitMs)] {
                             if (!settled() && !limit.hasExpired()) return;
                             poll->stop();
                             report();
                         });
        poll->start(MessagePollMs);
    });
    const QString after = qEnvironmentVariable("TAVROLIN_START_REPORT_AFTER");
    if (!after.isEmpty()) {
        auto* poll = new QTimer(frame);
        QObject::connect(poll, &QTimer::timeout, frame, [frame, after, report] {
            if (QFile::exists(after) && QApplication::activeModalWidget() == nullptr &&
                !frame->hasWaitingHandOvers())
                report();
        });
        poll->start(MessagePollMs);
    }
}

void ReportCheckLine(const QString& line) {
    ReportCheckBytes(line.toUtf8());
}

void ReportCheckBytes(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
