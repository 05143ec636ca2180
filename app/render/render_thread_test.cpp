/*
 * Tests the render worker, its progress dialog and the cancel and wait calls around it, plus the
 * lowering of a thread's priority. Each fixture installs a fake engine that holds the dialog's
 * three texts, and message boxes that answer a chosen button without showing anything while
 * counting the questions. Because RunRenderWithProgress returns only after the dialog's loop ends,
 * each test arranges its actions on the open dialog with WhenModal before that call. The job
 * bodies report through RenderProgress(), whose report answers 0 once a cancel has taken effect.
 * The launcher test runs a bus daemon of its own and records the Update signals it carries.
 */
#include "app/render/render_thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <thread>

#include "app/render/launcher_progress.h"
#include "app/render/rendering_dialog.h"
#include "engine/core/engine_callbacks.h"
#include "tests/support/scoped_environment.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/bridge/render_progress.h"
#include "ui/services/modal_test_support.h"
#include "ui/services/ui_services.h"

// The launcher-entry signals seen on a bus, in order.
class LauncherUpdates : public QObject {
    Q_OBJECT

public:
    // A progress of -1 means the signal carried no progress property, and visible is false when
    // the visibility property is absent.
    struct Update {
        QString path;
        QString application;
        double progress = -1;
        bool visible = false;
    };
    QList<Update> updates;

public slots:
    // Ignores any signal that does not have exactly two arguments: the application id and a
    // property map.
    void onUpdate(const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() != 2) return;
        const auto properties = qdbus_cast<QVariantMap>(arguments[1]);
        updates.push_back({message.path(), arguments[0].toString(),
                           properties.value(QStringLiteral("progress"), -1.0).toDouble(),
                           properties.value(QStringLiteral("progress-visible")).toBool()});
    }
};

namespace {

// A session bus of the test's own: the daemon prints its address and ends with the test.
class PrivateSessionBus {
public:
    // With --nofork the daemon stays a child process the destructor can kill. Its address is the
    // first line it prints; if it does not start or print within 5 s, the address stays empty,
    // which the launcher test asserts against.
    PrivateSessionBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address")});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// Answers every question with `answer` and never shows a box, counting the calls and keeping the
// last text.
class CountingBoxes : public MessageBoxes {
public:
    MessageAnswer answer = MessageAnswer::Yes;
    int asked = 0;
    QString lastText;
    MessageAnswer show(QWidget*, const QString& text, MessageKind, MessageButtons) override {
        ++asked;
        lastText = text;
        return answer;
    }
};

class RenderThreadTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_fake exists before m_engine takes it and
    // m_boxes before m_services takes its address.
    RenderThreadTest() : m_engine(m_fake), m_services(&m_boxes, nullptr, nullptr) {
        m_fake.texts["DLGRENDERING_TITLE"] = "Rendering Timeline";
        m_fake.texts["DLG_CANCEL"] = "&Cancel";
        m_fake.texts["Q_RENDERING_CANCEL"] = "Are you sure you want to cancel rendering?";
    }

    // Runs `check` on the open dialog once the modal loop is running.
    static void whenDialogOpen(std::function<void(RenderingDialog*)> check) {
        WhenModal<RenderingDialog>(std::move(check));
    }

    // A render that reports until it is told to stop or cancelled; -2 when cancelled.
    static int reportUntil(const std::atomic<bool>& finish) {
        // v steps by 10 and wraps at 10000, so the reported value stays between 0 and 9990. The
        // loop returns -2 as soon as a report answers 0, the result the cancel tests expect.
        for (int v = 0; !finish; v = (v + 10) % 10000) {
            if (RenderProgress().report(v, "Frame") == 0) return -2;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    }

    FakeEngineApi m_fake;
    ScopedEngineApi m_engine;
    CountingBoxes m_boxes;
    ScopedUiServices m_services;
};

// The launcher waits for the body to complete before handing back the thread, so the job's end is
// already stored when the dialog is shown; the dialog's queued first read then closes it with no
// question asked.
TEST_F(RenderThreadTest, WorkerFinishingBeforeTheDialogOpensClosesItAtOnce) {
    std::atomic<bool> done{false};
    const ThreadLauncher finishFirst = [&](std::function<void()> body) {
        std::thread thread([&done, body = std::move(body)] {
            body();
            done = true;
        });
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return thread;
    };
    EXPECT_EQ(RunRenderWithProgress(
                  nullptr, [] { return 0; }, finishFirst),
              0);
    EXPECT_EQ(m_boxes.asked, 0);
    // A failure code travels through the same way.
    EXPECT_EQ(RunRenderWithProgress(
                  nullptr, [] { return 5; }, finishFirst),
              5);
}

// The job must never run when the launcher throws, and the call answers 1.
TEST_F(RenderThreadTest, ThreadThatCannotStartOpensNoDialogAndAnswersOne) {
    bool ran = false;
    const ThreadLauncher failing = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    EXPECT_EQ(RunRenderWithProgress(
                  nullptr,
                  [&] {
                      ran = true;
                      return 0;
                  },
                  failing),
              1);
    EXPECT_FALSE(ran);
}

// The first click asks once and is answered Yes. The button is then disabled, and reject, accept
// and the second click all return early because a cancel is already requested, so the count stays
// 1. The worker's next report answers 0, so the job returns -2.
TEST_F(RenderThreadTest, ConfirmedCancelIsAskedOnceDisablesTheButtonAndEndsTheRender) {
    std::atomic<bool> finish{false};
    bool buttonDisabled = false;
    whenDialogOpen([&](RenderingDialog* dialog) {
        dialog->cancelButton()->click();
        buttonDisabled = !dialog->cancelButton()->isEnabled();
        // Further requests ask nothing.
        dialog->reject();
        dialog->accept();
        dialog->cancelButton()->click();
    });
    // finish is never set, so only the cancel can end reportUntil.
    EXPECT_EQ(RunRenderWithProgress(nullptr, [&] { return reportUntil(finish); }), -2);
    EXPECT_EQ(m_boxes.asked, 1);
    EXPECT_EQ(m_boxes.lastText, QStringLiteral("Are you sure you want to cancel rendering?"));
    EXPECT_TRUE(buttonDisabled);
}

// With No, accept runs askCancel, which asks and then answers the question with false. The button
// stays enabled and the dialog stays open until finish lets the job return 0, and the shared state
// is never marked cancelled.
TEST_F(RenderThreadTest, DeclinedCancelLeavesTheRenderRunning) {
    m_boxes.answer = MessageAnswer::No;
    std::atomic<bool> finish{false};
    bool stillEnabled = false;
    whenDialogOpen([&](RenderingDialog* dialog) {
        // Enter asks the question too instead of closing the dialog.
        dialog->accept();
        stillEnabled = dialog->cancelButton()->isEnabled() && dialog->isVisible();
        finish = true;
    });
    EXPECT_EQ(RunRenderWithProgress(nullptr, [&] { return reportUntil(finish); }), 0);
    EXPECT_EQ(m_boxes.asked, 1);
    EXPECT_TRUE(stillEnabled);
    EXPECT_FALSE(RenderProgress().read().cancelled);
}

// As the program's end by a signal does it: on the UI thread, inside the dialog's loop, while the
// worker waits for the answer to the cancel question. The worker cancels and ends while the UI
// thread waits without running events.
TEST_F(RenderThreadTest, CancelFromOutsideTheDialogEndsTheRenderWhileItsQuestionIsOpen) {
    const auto in = [](int ms) {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    };
    // With no render running, cancelling answers false, and a wait whose deadline has already
    // passed answers true at once.
    EXPECT_FALSE(CancelRunningRender());
    EXPECT_TRUE(WaitForRenderToEnd(in(0)));
    bool runningBefore = true;
    bool cancelled = false;
    bool endedInTime = false;
    whenDialogOpen([&](RenderingDialog*) {
        // Opens the question the way askCancel does, but shows no box. The worker's final report
        // waits on it, so the 100 ms wait times out while the worker still runs.
        // CancelRunningRender must then end it within 10 s although this thread runs no events.
        RenderProgress().openQuestion();
        runningBefore = !WaitForRenderToEnd(in(100));
        cancelled = CancelRunningRender();
        endedInTime = WaitForRenderToEnd(in(10000));
    });
    // Every frame written: the report waits for the question's answer.
    const int result = RunRenderWithProgress(nullptr, [] {
        // Reports the full range until a report answers 0.
        while (RenderProgress().report(ProgressRange, "Frame") != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return -2;
    });
    EXPECT_EQ(result, -2);
    EXPECT_TRUE(runningBefore);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(endedInTime);
    // Once the worker has ended there is nothing left to cancel.
    EXPECT_FALSE(CancelRunningRender());
    EXPECT_EQ(m_boxes.asked, 0);
}

TEST_F(RenderThreadTest, ProgressReachesTheDialogAndIsKeptAsAScreenshot) {
    std::atomic<bool> release{false};
    int shownValue = -1;
    QString shownText;
    whenDialogOpen([&](RenderingDialog* dialog) {
        // Let the queued notices of the report arrive.
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [&, poll, dialog] {
            if (dialog->progressBar()->value() != 4200) return;
            poll->stop();
            poll->deleteLater();
            shownValue = dialog->progressBar()->value();
            shownText = dialog->progressLabel()->text();
            const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
            QDir().mkpath(folder);
            // Saves the image beside the executable, under screenshots.
            dialog->grab().save(folder + "/rendering_dialog.png");
            release = true;
        });
        poll->start();
    });
    const int result = RunRenderWithProgress(nullptr, [&] {
        RenderProgress().report(4200, "Frame 13 of 30 - 0:04 elapsed, 0:06 left");
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A value of -1 is the end report that closes the dialog with Accepted.
        RenderProgress().report(-1, "");
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shownValue, 4200);
    EXPECT_EQ(shownText, QStringLiteral("Frame 13 of 30 - 0:04 elapsed, 0:06 left"));
}

TEST_F(RenderThreadTest, ProgressShowsOnTheLauncherEntryAFewTimesASecondAndIsClearedAtTheEnd) {
    // The tests after this one in the same process find the bus address as it was.
    std::optional<ScopedEnvironmentVariable> busAddress;
    busAddress.emplace("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    EXPECT_FALSE(LauncherProgress::sessionBus().isConnected());
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon gave no address";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8().constData(), 1);
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "this process opened its session bus before the private one ran";
    const QString monitorName = QStringLiteral("launcher-monitor");
    // A second, named connection to the same bus subscribes to Update signals from any sender and
    // path.
    QDBusConnection monitor = QDBusConnection::connectToBus(bus.address(), monitorName);
    LauncherUpdates seen;
    ASSERT_TRUE(monitor.connect(QString(), QString(),
                                QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                QStringLiteral("Update"), &seen, SLOT(onUpdate(QDBusMessage))));

    // A second of reports, forty a second.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(
        RunRenderWithProgress(nullptr,
                              [] {
                                  // Forty-one reports 25 ms apart, values 0 to 10000 in steps of
                                  // 250, over about a second.
                                  for (int i = 0; i <= 40; ++i) {
                                      RenderProgress().report(i * 250, "Frame");
                                      std::this_thread::sleep_for(std::chrono::milliseconds(25));
                                  }
                                  return 0;
                              }),
        0);
    const qint64 tookMs = clock.elapsed();
    // Waits up to 5 s for the hiding signal, since the monitor connection receives signals
    // asynchronously.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !seen.updates.isEmpty() && !seen.updates.back().visible; }, 5000));
    QDBusConnection::disconnectFromBus(monitorName);
    busAddress.reset();

    ASSERT_GE(seen.updates.size(), 3);
    // The launcher passes at most one update per MinIntervalMs of render time, so the count is
    // bounded by the elapsed time divided by that interval, with 3 to spare.
    EXPECT_LE(seen.updates.size(), tookMs / LauncherProgress::MinIntervalMs + 3);
    double last = 0;
    for (qsizetype i = 0; i < seen.updates.size(); ++i) {
        const LauncherUpdates::Update& update = seen.updates[i];
        EXPECT_EQ(update.application, QStringLiteral("application://tavrolin.desktop"));
        EXPECT_FALSE(update.path.isEmpty());
        // Shown while rendering, hidden by the last signal only.
        EXPECT_EQ(update.visible, i + 1 < seen.updates.size()) << i;
        if (!update.visible) continue;
        // Shown progress is a fraction no greater than 1 that never falls; the last shown value
        // must be above 0.
        EXPECT_GE(update.progress, last);
        EXPECT_LE(update.progress, 1.0);
        last = update.progress;
    }
    EXPECT_GT(last, 0.0);
}

TEST(RenderThreadPriority, LoweringTouchesOnlyTheCallingThread) {
    // The kernel thread id, which getpriority with PRIO_PROCESS reads as that one thread's nice
    // value.
    const auto mainTid = static_cast<id_t>(syscall(SYS_gettid));
    const int before = getpriority(PRIO_PROCESS, mainTid);
    int workerBefore = 0;
    int workerAfter = 0;
    std::thread worker([&] {
        const auto tid = static_cast<id_t>(syscall(SYS_gettid));
        workerBefore = getpriority(PRIO_PROCESS, tid);
        LowerCurrentThreadPriority();
        workerAfter = getpriority(PRIO_PROCESS, tid);
    });
    worker.join();
    // The worker's nice value must rise unless it already stood at 19, the highest, where staying
    // at 19 is accepted.
    EXPECT_GT(workerAfter, workerBefore - (workerBefore == 19 ? 1 : 0));
    // The calling thread's own value must be untouched.
    EXPECT_EQ(getpriority(PRIO_PROCESS, mainTid), before);
}

}  // namespace

#include "render_thread_test.moc"
