#include "app/core/main_app.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/app_folders_test_support.h"
#include "app/core/hand_over_frame.h"
#include "app/core/instance_lock.h"
#include "app/core/single_instance.h"
#include "app/core/waiting_layouts.h"
#include "app/frame/main_frame.h"
#include "app/panes/pane_content.h"
#include "app/render/render_output.h"
#include "app/workspace/child_frame.h"
#include "app/workspace/window_rules.h"
#include "engine/core/fd_handle.h"
#include "tests/support/scoped_environment.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/modal_test_support.h"
#include "ui/services/ui_services.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// What the layouts kept for the next copy hold (waiting_layouts.h): empty when none are kept.
QByteArray KeptLayouts() {
    QFile kept(WaitingLayoutsFile());
    return kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
}

// A later start of the real program with `layout` on its command line, made while this copy
// runs events as it does under a question: its exit code, or -1 when it had not ended after
// twenty seconds (it runs as a copy of its own then, and is killed).
int StartLater(const QString& layout) {
    QProcess start;
    start.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tavrolin"));
    start.setArguments({layout});
    start.setProcessChannelMode(QProcess::ForwardedChannels);
    QEventLoop loop;
    QObject::connect(&start, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&start, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    start.start();
    loop.exec();
    if (start.state() != QProcess::NotRunning) {
        start.kill();
        start.waitForFinished();
        return -1;
    }
    return start.exitStatus() == QProcess::NormalExit ? start.exitCode() : -1;
}

// A process of this user's that listens on `socketPath`, made before this test goes on: it
// holds the lock `lockPath` when one is named. Ended with this object.
class ListeningCopy {
public:
    // `serve` runs in the process once it listens, with its listening socket and a pipe back.
    ListeningCopy(const QByteArray& lockPath, const QByteArray& socketPath,
                  void (*serve)(int listener, int report)) {
        int ready[2] = {-1, -1};
        int report[2] = {-1, -1};
        if (pipe(ready) != 0 || pipe(report) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            const int lock = lockPath.isEmpty()
                                 ? 0
                                 : open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
            const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (lock < 0 || (lock > 0 && flock(lock, LOCK_EX) != 0) ||
                bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(listener, 5) != 0)
                _exit(2);
            if (write(ready[1], "", 1) != 1) _exit(2);
            serve(listener, report[1]);
            _exit(0);
        }
        close(ready[1]);
        close(report[1]);
        char byte = 0;
        m_listens = m_pid > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        m_report = report[0];
    }
    ~ListeningCopy() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_report >= 0) close(m_report);
    }
    bool listens() const { return m_listens; }
    // What the process reported, once it ended (ten seconds at most).
    QByteArray report() const {
        QByteArray bytes;
        char buffer[4096];
        pollfd readable{m_report, POLLIN, 0};
        while (poll(&readable, 1, 10000) == 1) {
            const ssize_t got = read(m_report, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.append(buffer, got);
        }
        return bytes;
    }

private:
    pid_t m_pid = -1;
    int m_report = -1;
    bool m_listens = false;
};

// A copy that keeps the first layout handed over to it: it reports the text and ends. Starts
// that only ask who listens are let go.
void ServeOneHandOver(int listener, int report) {
    while (true) {
        const int connection = accept(listener, nullptr, nullptr);
        char header[HandOverHeaderBytes];
        char text[PATH_MAX];
        char go = 0;
        if (recv(connection, header, sizeof header, MSG_WAITALL) != HandOverHeaderBytes) {
            close(connection);
            continue;
        }
        const size_t length = std::min<size_t>(sizeof text, qFromLittleEndian<quint32>(header + 8));
        if (recv(connection, text, length, MSG_WAITALL) == ssize_t(length) &&
            send(connection, "\1", 1, MSG_NOSIGNAL) == 1 &&
            recv(connection, &go, 1, MSG_WAITALL) == 1 && go == 2) {
            if (write(report, text, length) != ssize_t(length)) _exit(2);
            return;
        }
        close(connection);
    }
}

// Questions answered as a user would, each in a modal box of its own as the real ones are: the
// test says, by the question's text, which layouts later starts hand over while it is up and
// what the answer is.
struct QuestionsWithStarts : MessageBoxes {
    struct Step {
        QStringList startsDuring;
        MessageAnswer answer = MessageAnswer::No;
    };
    std::function<Step(const QString& text, MessageButtons buttons)> script;
    // Called once the starts of a question were handed over, while it is still up.
    std::function<void()> whileUp;
    QStringList shown;
    // The later starts' exit codes, in turn.
    QList<int> exits;
    // What the main window's status bar said once the starts of a question were handed over.
    QStringList statusMeanwhile;
    // The real boxes, made before these took their place; with useRealBoxes, each question is
    // asked in one of them, to be answered as the user would (the keyboard).
    MessageBoxes* const realBoxes = &TheMessageBoxes();
    bool useRealBoxes = false;

    MessageAnswer show(QWidget* parent, const QString& text, MessageKind kind,
                       MessageButtons buttons) override {
        shown << text;
        if (useRealBoxes) return realBoxes->show(parent, text, kind, buttons);
        const Step step = script ? script(text, buttons) : Step{};
        QDialog box(parent);
        box.setModal(true);
        QTimer::singleShot(0, &box, [&] {
            for (const QString& layout : step.startsDuring) exits << StartLater(layout);
            if (MainFrame* frame = RunningMainFrame();
                frame != nullptr && !step.startsDuring.isEmpty() && frame->isVisible()) {
                WaitFor([frame] { return !frame->statusPane()->text().isEmpty(); });
                statusMeanwhile << frame->statusPane()->text();
            }
            if (whileUp) whileUp();
            box.accept();
        });
        box.exec();
        return step.answer;
    }
};

// The whole program in this process as the first copy, with a fresh account, its own runtime
// and temporary folders, and the real program as the later starts.
class HandOverThroughTheProgram : public ::testing::Test {
protected:
    HandOverThroughTheProgram() {
        QDir().mkpath(m_dir.filePath("run"));
        chmod(QFile::encodeName(m_dir.filePath("run")).constData(), 0700);
        QDir().mkpath(m_dir.filePath("temp"));
        const QString settings =
            m_account.home() + ".config/Tavrolin Software/Tavrolin Photo Morpher.conf";
        QDir().mkpath(QFileInfo(settings).path());
        QFile file(settings);
        if (file.open(QIODevice::WriteOnly))
            file.write(
                "[General]\nbeginnermode=0\ndontaskforemail=1\nonstartup=0\n"
                "showtutorial=0\n");
        // Settings find their folder once per process; this test's account is a fresh one.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           m_account.home() + ".config");
    }
    // The address of the copy's socket, as a later start reaches it.
    sockaddr_un copyAddress() const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(m_dir.filePath("run/tavrolin.socket"));
        std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        return address;
    }
    ~HandOverThroughTheProgram() override {
        m_app.reset();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_configFolder);
        // What the program set for itself goes back for the tests after this one: the panes and
        // picture windows of their frames hold no views of the program's.
        MainFrame::setCommandBarBuilder({});
        SetPaneContentFactory(TimelinePaneId, nullptr);
        SetPaneContentFactory(PreviewPaneId, nullptr);
        ChildFrame::setViewFactory(ChildFrame::Kind::Picture, {});
        QApplication::setApplicationName(m_applicationName);
        QApplication::setOrganizationName(m_organizationName);
        QDir::setCurrent(m_currentFolder);
    }

    // The sample layout and its pictures in a folder of their own; with `extra` added to the
    // layout's text and without the pictures named in `missing`. The layout's path.
    QString layout(const QString& name, const QByteArray& extra = {},
                   const QStringList& missing = {}) {
        const QDir samples(QCoreApplication::applicationDirPath() + "/data/Samples");
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        for (const char* picture : {"astronaut.jpg", "cat.jpg"})
            if (!missing.contains(picture))
                QFile::copy(samples.filePath(picture), folder + "/" + picture);
        QFile sample(samples.filePath("astronaut-to-cat.tvl"));
        QFile copy(folder + "/" + name + ".tvl");
        if (sample.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
            copy.write(sample.readAll().replace("</morphs>", "</morphs>" + extra));
        return copy.fileName();
    }

    // Starts the first copy with `layout` on its command line.
    bool start(const QString& layout) {
        m_app = std::make_unique<MainApp>();
        return m_app->initInstance(QFile::encodeName(layout));
    }
    MainFrame* frame() const { return m_app->frame(); }
    static QByteArray openLayout() { return QByteArray(TheEngine().GetLayoutPath().c_str()); }
    // The first copy runs, with `layout` open in its window.
    ::testing::AssertionResult runsWith(const QString& layout) const {
        const QByteArray wanted = QFile::encodeName(layout);
        if (!WaitFor([&] { return openLayout() == wanted && !frame()->hasWaitingHandOvers(); }))
            return ::testing::AssertionFailure() << "the open layout is " << openLayout().data();
        if (!frame()->isVisible()) return ::testing::AssertionFailure() << "the copy has quit";
        if (frame()->recentFiles().entries().value(0) != layout)
            return ::testing::AssertionFailure() << "not first in the recent list";
        return ::testing::AssertionSuccess();
    }

    QString m_applicationName = QApplication::applicationName();
    QString m_organizationName = QApplication::organizationName();
    QString m_currentFolder = QDir::currentPath();
    // Where settings were found before this test.
    QString m_configFolder = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")
                                 ? QDir::homePath() + "/.config"
                                 : qEnvironmentVariable("XDG_CONFIG_HOME");
    QTemporaryDir m_dir;
    FreshAccount m_account;
    ScopedEnvironmentVariable m_runtime{"XDG_RUNTIME_DIR",
                                        QFile::encodeName(m_dir.filePath("run")).toStdString()};
    ScopedEnvironmentVariable m_temporary{"TMPDIR",
                                          QFile::encodeName(m_dir.filePath("temp")).toStdString()};
    ScopedEnvironmentVariable m_state{"XDG_STATE_HOME",
                                      QFile::encodeName(m_dir.filePath("state")).toStdString()};
    ScopedEnvironmentVariable m_bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    QuestionsWithStarts m_questions;
    ScriptedFileDialogs m_dialogs;
    ScopedUiServices m_services{&m_questions, &m_dialogs, nullptr};
    std::unique_ptr<MainApp> m_app;
};

// The first copy's own layout names a picture that is not there: "locate the picture?" shows
// before the main window, and a layout double-clicked meanwhile opens once it is answered.
TEST_F(HandOverThroughTheProgram, ALayoutHandedOverWhileTheFirstCopyAsksAtItsStartOpens) {
    const QString own = layout("own", {}, {"astronaut.jpg"});
    const QString handed = layout("handed");
    m_questions.script = [&](const QString& text, MessageButtons) {
        QuestionsWithStarts::Step step;
        if (text.contains("astronaut.jpg")) step.startsDuring = {handed};
        return step;
    };
    ASSERT_TRUE(start(own));
    ASSERT_EQ(m_questions.exits, QList<int>{0}) << m_questions.shown.join('\n').toStdString();
    EXPECT_TRUE(runsWith(handed));
}

// A layout that renders as soon as it opens and closes the program after its render: a layout
// handed over during the render keeps the program open, and opens once the render is done.
TEST_F(HandOverThroughTheProgram, ALayoutHandedOverDuringARenderThatClosesTheProgramOpens) {
    const QString output = m_dir.filePath("rendered.gif");
    const QString own =
        layout("own",
               "<control><automatic_render value=\"1\"/><close_after_render value=\"1\"/>"
               "</control>");
    QFile text(own);
    ASSERT_TRUE(text.open(QIODevice::ReadWrite));
    const QByteArray xml = text.readAll().replace(
        "<output type=\"prompt\" codec=\"\" file=\"astronaut-to-cat.avi\"/>",
        "<output type=\"agif\" codec=\"\" file=\"" + QFile::encodeName(output) + "\"/>");
    text.resize(0);
    text.write(xml);
    text.close();
    const QString handed = layout("handed");
    // Yes to the render the layout asks for.
    m_questions.script = [](const QString&, MessageButtons) {
        return QuestionsWithStarts::Step{{}, MessageAnswer::Yes};
    };
    ASSERT_TRUE(start(own));
    QString statusDuringTheRender;
    int exitDuringTheRender = -2;
    frame()->renderHooks().renderLayout = [&](const RenderTarget&) {
        exitDuringTheRender = StartLater(handed);
        WaitFor([&] { return !frame()->statusPane()->text().isEmpty(); });
        statusDuringTheRender = frame()->statusPane()->text();
        return 0;
    };
    EXPECT_TRUE(runsWith(handed));
    EXPECT_EQ(exitDuringTheRender, 0);
    EXPECT_EQ(statusDuringTheRender, "Opens when this render ends: handed.tvl");
}

// Two layouts handed over together while a question is up, the first asking to be rendered as
// soon as it opens: its render is the one asked about and run, before the second opens, which
// is not rendered in its place.
TEST_F(HandOverThroughTheProgram, ALayoutHandedOverAfterOneThatRendersAtOnceOpensAfterItsRender) {
    const QString own = layout("own");
    const QString renders = layout("renders", "<control><automatic_render value=\"1\"/></control>");
    QFile text(renders);
    ASSERT_TRUE(text.open(QIODevice::ReadWrite));
    const QByteArray xml =
        text.readAll().replace("<output type=\"prompt\" codec=\"\" file=\"astronaut-to-cat.avi\"/>",
                               "<output type=\"agif\" codec=\"\" file=\"rendered.gif\"/>");
    text.resize(0);
    text.write(xml);
    text.close();
    const QString plain = layout("plain");
    ASSERT_TRUE(start(own));
    ASSERT_TRUE(runsWith(own));
    QList<QByteArray> rendered;
    frame()->renderHooks().renderLayout = [&](const RenderTarget&) {
        rendered << openLayout();
        return 0;
    };
    m_questions.script = [&](const QString& text, MessageButtons) {
        return text == "?" ? QuestionsWithStarts::Step{{renders, plain}, MessageAnswer::Yes}
                           : QuestionsWithStarts::Step{{}, MessageAnswer::Yes};
    };
    ShowMessage(frame(), "?", MessageKind::Question, MessageButtons::YesNo);

    EXPECT_TRUE(runsWith(plain));
    EXPECT_EQ(rendered, QList<QByteArray>{QFile::encodeName(renders)})
        << m_questions.shown.join('\n').toStdString();
}

// "Save changes?" at Exit, with a layout handed over while it is up (twice, as a double-click
// repeated): whatever the answer, the layout opens in the copy, once.
TEST_F(HandOverThroughTheProgram, ALayoutHandedOverDuringTheExitQuestionOpens) {
    const struct {
        const char* name;
        MessageAnswer answer;
        bool saved;
    } cases[] = {{"No", MessageAnswer::No, false},
                 {"Yes", MessageAnswer::Yes, true},
                 {"Cancel", MessageAnswer::Cancel, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString own = layout(QStringLiteral("own-") + c.name);
        const QString handed = layout(QStringLiteral("handed-") + c.name);
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        int questions = 0;
        m_questions.script = [&](const QString&, MessageButtons) {
            // The first question is the Exit's; a Cancel leaves the edited layout open, and the
            // handed-over one asks again before it replaces it.
            return ++questions == 1 ? QuestionsWithStarts::Step{{handed, handed}, c.answer}
                                    : QuestionsWithStarts::Step{{}, MessageAnswer::No};
        };
        m_questions.exits.clear();
        m_questions.statusMeanwhile.clear();
        ASSERT_TRUE(start(own));
        ASSERT_EQ(TheEngine().SetMorphFrames(0, 41), 0);
        ASSERT_EQ(TheEngine().IsLayoutUnchanged(), 0);

        EXPECT_FALSE(frame()->close());
        EXPECT_EQ(m_questions.exits, (QList<int>{0, 0}));
        EXPECT_EQ(m_questions.statusMeanwhile,
                  QStringList{"Opens when this dialog closes: handed-" + QString(c.name) + ".tvl"});
        EXPECT_TRUE(runsWith(handed));
        EXPECT_EQ(questions, c.answer == MessageAnswer::Cancel ? 2 : 1);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll() != before, c.saved);
        file.close();
        m_app.reset();
    }
}

// A later start that was told Ready sends Go while the copy is busy past the time it gives a
// hand-over (a long task of its own, or waiting for another start that stopped between Ready and
// Go), and the user quits before the copy runs events again. The Go reached the copy and its
// start has ended counting on it: the quit gives way and the layout opens.
TEST_F(HandOverThroughTheProgram, ALayoutWhoseGoCameWhileTheCopyWasBusyOpensThoughTheUserQuits) {
    const QString own = layout("own");
    const QString handed = layout("handed");
    ASSERT_TRUE(start(own));
    ASSERT_TRUE(runsWith(own));
    // The later start's end of the socket, driven by hand.
    FdHandle peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = copyAddress();
    ASSERT_EQ(::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    const QByteArray bytes = EncodeHandOver(QFile::encodeName(handed));
    ASSERT_EQ(send(peer.get(), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL),
              bytes.size());
    char ready = 0;
    ASSERT_TRUE(
        WaitFor([&] { return ready != 0 || recv(peer.get(), &ready, 1, MSG_DONTWAIT) == 1; }));
    ASSERT_EQ(ready, 1);
    ASSERT_EQ(send(peer.get(), "\2", 1, MSG_NOSIGNAL), 1);
    // The copy runs no events until its time for the hand-over is up.
    QThread::msleep(ConnectionTimeoutMs + 200);

    EXPECT_FALSE(frame()->close());
    EXPECT_TRUE(runsWith(handed));
}

// A layout handed over again while its open asks a question (a picture it names is missing) is
// the same double-click made twice: it opens once, and the question is asked once.
TEST_F(HandOverThroughTheProgram, ALayoutHandedOverAgainWhileItOpensOpensOnce) {
    const QString own = layout("own");
    const QString handed = layout("handed", {}, {"astronaut.jpg"});
    int asked = 0;
    int againExit = -2;
    m_questions.script = [&](const QString& text, MessageButtons) {
        if (text.contains("astronaut.jpg") && ++asked == 1) againExit = StartLater(handed);
        return QuestionsWithStarts::Step{};
    };
    ASSERT_TRUE(start(own));
    ASSERT_TRUE(runsWith(own));
    EXPECT_EQ(StartLater(handed), 0);
    EXPECT_TRUE(runsWith(handed));
    EXPECT_EQ(againExit, 0);
    EXPECT_EQ(asked, 1);
}

// Two starts hand over the same layout at once (a double-click made twice) and are both told
// Ready: the one that gives up without Go leaves the layout kept for the next copy, as the other
// may still say Go and end, counting on it, before this copy reads that Go.
TEST_F(HandOverThroughTheProgram, ALayoutOneOfTwoStartsWithdrawsStaysKeptForTheOther) {
    // The layouts are kept in the state folder of a home no other user can change the way to.
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    const QString own = layout("own");
    const QString handed = layout("handed");
    ASSERT_TRUE(start(own));
    ASSERT_TRUE(runsWith(own));
    const sockaddr_un address = copyAddress();
    const QByteArray bytes = EncodeHandOver(QFile::encodeName(handed));
    // The later starts' ends of their sockets, driven by hand: each is told Ready.
    std::vector<FdHandle> peers;
    for (int i = 0; i < 2; ++i) {
        FdHandle& peer = peers.emplace_back(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(
            ::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(send(peer.get(), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL),
                  bytes.size());
        char ready = 0;
        ASSERT_TRUE(
            WaitFor([&] { return ready != 0 || recv(peer.get(), &ready, 1, MSG_DONTWAIT) == 1; }));
        ASSERT_EQ(ready, HandOverReady);
    }
    // The second gives up: once the copy has closed its end, it has taken what it offered back.
    ASSERT_EQ(shutdown(peers[1].get(), SHUT_WR), 0);
    char ignored = 0;
    ASSERT_TRUE(WaitFor([&] { return recv(peers[1].get(), &ignored, 1, MSG_DONTWAIT) == 0; }));
    EXPECT_EQ(KeptLayouts(), bytes);

    ASSERT_EQ(send(peers[0].get(), &HandOverGo, 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(runsWith(handed));
    EXPECT_FALSE(QFileInfo::exists(WaitingLayoutsFile()));
}

// Watches every event this process delivers, from before the copy reads a later start's layout
// until the start has read the copy's Ready: whether the copy ever ran on, even for one event,
// with Ready sent and the layout not kept. A copy killed at that moment would lose it, though the
// start, told Ready, counts on the copy and ends once it says Go.
class ReadyBeforeKept : public QObject {
public:
    ReadyBeforeKept(int peer, QByteArray layout) : m_peer(peer), m_layout(std::move(layout)) {
        qApp->installEventFilter(this);
    }
    ~ReadyBeforeKept() override { qApp->removeEventFilter(this); }
    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        char ready = 0;
        if (!m_seen && recv(m_peer, &ready, 1, MSG_PEEK | MSG_DONTWAIT) == 1 &&
            !KeptLayouts().contains(m_layout))
            m_seen = true;
        return false;
    }

private:
    const int m_peer;
    const QByteArray m_layout;
    bool m_seen = false;
};

// A layout a later start hands over is kept for the next copy before the start hears Ready: the
// copy may end (killed, its X server gone) at any moment after, before it reads the start's Go.
TEST_F(HandOverThroughTheProgram, ALayoutIsKeptForTheNextCopyBeforeItsStartIsToldReady) {
    // The layouts are kept in the state folder of a home no other user can change the way to.
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    const QString own = layout("own");
    const QString handed = layout("handed");
    ASSERT_TRUE(start(own));
    ASSERT_TRUE(runsWith(own));
    const sockaddr_un address = copyAddress();
    const QByteArray bytes = EncodeHandOver(QFile::encodeName(handed));
    // The later start's end of its socket, driven by hand.
    const FdHandle peer(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_EQ(::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    char ready = 0;
    {
        const ReadyBeforeKept watch(peer.get(), QFile::encodeName(handed));
        ASSERT_EQ(send(peer.get(), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL),
                  bytes.size());
        ASSERT_TRUE(
            WaitFor([&] { return recv(peer.get(), &ready, 1, MSG_PEEK | MSG_DONTWAIT) == 1; }));
        EXPECT_FALSE(watch.seen()) << "the copy ran on with Ready sent and the layout not kept";
    }
    ASSERT_EQ(recv(peer.get(), &ready, 1, 0), 1);
    ASSERT_EQ(ready, HandOverReady);
    EXPECT_EQ(KeptLayouts(), bytes);

    ASSERT_EQ(send(peer.get(), &HandOverGo, 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(runsWith(handed));
    EXPECT_FALSE(QFileInfo::exists(WaitingLayoutsFile()));
}

// The copy before this one ended (it crashed, or was killed) while a layout handed over to it
// waited, and the user opens that layout again: this start's own layout is the one kept, and it
// opens once, its question (a picture it names is missing) asked once.
TEST_F(HandOverThroughTheProgram, ALayoutKeptFromTheLastCopyThatThisStartOpensOpensOnce) {
    // The layouts are kept in the state folder of a home no other user can change the way to.
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    const QString handed = layout("handed", {}, {"astronaut.jpg"});
    ASSERT_EQ(KeepWaitingLayout(QFile::encodeName(handed)), QString());
    int asked = 0;
    m_questions.script = [&](const QString& text, MessageButtons) {
        if (text.contains("astronaut.jpg")) ++asked;
        return QuestionsWithStarts::Step{};
    };
    ASSERT_TRUE(start(handed));
    ASSERT_TRUE(runsWith(handed));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(WaitingLayoutsFile()));
}

// Starts made together while the first copy is busy starting wait for it past the limit; the
// copy ends before it serves them (it crashed, or was killed), and one of them, or another start,
// becomes the running copy. The others find it and hand over to it: none runs as a second copy.
TEST_F(HandOverThroughTheProgram, AStartWhoseBusyCopyEndedHandsOverToTheCopyThatFollowed) {
    const QString handed = layout("handed");
    // The copy busy starting: it holds the lock and listens, and ends once a start has waited
    // for it past the limit.
    ListeningCopy busy(QFile::encodeName(m_dir.filePath("run/tavrolin.lock")),
                       QFile::encodeName(m_dir.filePath("run/tavrolin.socket")),
                       [](int listener, int) {
                           pollfd waiting{listener, POLLIN, 0};
                           poll(&waiting, 1, 60000);
                           usleep(useconds_t(HandOverLimitMs + 500) * 1000);
                       });
    ASSERT_TRUE(busy.listens());
    // The copy that followed, found by the start only once the busy one ended: it listens in the
    // stand-in folder, without a lock file (as a temporary-file cleaner leaves one).
    const QString standIn = m_dir.filePath("temp/tavrolin-" + QString::number(getuid()));
    ASSERT_TRUE(QDir().mkpath(standIn));
    ASSERT_EQ(chmod(QFile::encodeName(standIn).constData(), 0700), 0);
    ListeningCopy next({}, QFile::encodeName(standIn + "/tavrolin.socket"), ServeOneHandOver);
    ASSERT_TRUE(next.listens());

    EXPECT_FALSE(start(handed)) << m_questions.shown.join('\n').toStdString();
    EXPECT_EQ(next.report(), QFile::encodeName(handed));
}

// Answers a question ("save changes?" at Exit) from the keyboard, as a user does: Alt+N (or the key
// the round names), once the layout for the round has been handed over while the box is up. Qt
// shows the button pressed and clicks it from a timer a moment later, and the queue looks again
// from timers of its own, so that one of its looks may come in the same pass, after the box has
// gone and before Exit has closed the layout: the click is let through here, and the frame's gate
// is looked at in that very moment. Any further box of the round (there is none unless something
// opened in between) is answered Cancel with Escape.
class KeyboardAnswers : public QObject {
public:
    explicit KeyboardAnswers(MainFrame* frame) : m_frame(frame) { qApp->installEventFilter(this); }
    ~KeyboardAnswers() override { qApp->removeEventFilter(this); }
    void handOverAtNextQuestion(const QString& layout, Qt::Key key = Qt::Key_N) {
        m_layout = layout;
        m_key = key;
        m_asked = 0;
    }
    QList<int> exits;
    QStringList statusMeanwhile;
    QList<HandOverWait> gateAfterTheClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                QTimer::singleShot(0, box, [this, box] { answer(box); });
        } else if (event->type() == QEvent::Timer && !m_clicking) {
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (button != nullptr && qobject_cast<QMessageBox*>(button->window()) != nullptr) {
                m_clicking = true;
                QCoreApplication::sendEvent(button, event);
                m_clicking = false;
                gateAfterTheClick << m_frame->handOverWait();
                return true;
            }
        }
        return false;
    }

private:
    void answer(QMessageBox* box) {
        if (++m_asked > 1) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        exits << StartLater(m_layout);
        WaitFor([this] { return !m_frame->statusPane()->text().isEmpty(); });
        statusMeanwhile << m_frame->statusPane()->text();
        QTest::keyClick(box, m_key, Qt::AltModifier);
    }

    MainFrame* m_frame;
    QString m_layout;
    Qt::Key m_key = Qt::Key_N;
    int m_asked = 0;
    bool m_clicking = false;
};

// "Save changes?" at Exit answered No from the keyboard, with a layout handed over while it is
// up, round after round: nothing opens from the queue from the question until Exit has closed
// the layout, and then the copy stays and opens the handed-over one.
TEST_F(HandOverThroughTheProgram, ALayoutHandedOverAtExitAnsweredFromTheKeyboardOpens) {
    m_questions.useRealBoxes = true;
    ASSERT_TRUE(start(layout("own")));
    KeyboardAnswers answers(frame());
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const QString handed = layout("handed-" + QString::number(round));
        ASSERT_EQ(TheEngine().SetMorphFrames(0, 40 + round), 0);
        ASSERT_EQ(TheEngine().IsLayoutUnchanged(), 0);
        answers.handOverAtNextQuestion(handed);
        EXPECT_FALSE(frame()->close());
        EXPECT_EQ(answers.exits.value(round - 1), 0);
        EXPECT_EQ(answers.statusMeanwhile.value(round - 1),
                  "Opens when this dialog closes: handed-" + QString::number(round) + ".tvl");
        ASSERT_EQ(answers.gateAfterTheClick.size(), round);
        EXPECT_NE(answers.gateAfterTheClick.last(), HandOverWait::None)
            << "the queue may open a layout between the answer and the close";
        ASSERT_TRUE(runsWith(handed));
    }
}

// Revert's question answered Yes from the keyboard, asked from inside the program's event loop
// as its menu asks it, with a layout handed over while it is up: nothing opens from the queue
// between the answer and the revert it starts, so the edited layout is the one reverted, with no
// further question, and the handed-over layout opens after it.
TEST_F(HandOverThroughTheProgram, ALayoutHandedOverAtAQuestionOpensOnlyOnceItsAnswerIsActedOn) {
    m_questions.useRealBoxes = true;
    const QString own = layout("own");
    const QString handed = layout("handed");
    ASSERT_TRUE(start(own));
    ASSERT_TRUE(runsWith(own));
    ASSERT_EQ(TheEngine().SetMorphFrames(0, 41), 0);
    KeyboardAnswers answers(frame());
    answers.handOverAtNextQuestion(handed, Qt::Key_Y);
    QEventLoop programLoop;
    QTimer::singleShot(0, frame(), [&] {
        frame()->onFileRevert();
        programLoop.quit();
    });
    programLoop.exec();

    EXPECT_EQ(answers.exits, QList<int>{0});
    ASSERT_EQ(answers.gateAfterTheClick.size(), 1);
    EXPECT_NE(answers.gateAfterTheClick.last(), HandOverWait::None)
        << "the queue may open a layout between the answer and the revert";
    EXPECT_TRUE(runsWith(handed));
    EXPECT_EQ(m_questions.shown, QStringList{"Lose all changes since your last save?"});
}

// Cancel at Exit keeps the edited layout; the layout handed over meanwhile then asks before it
// takes the edited one's place, naming itself. Cancel there too keeps the edited layout open,
// and the handed-over one, not opened, stays named: in the status bar and first in the recent
// list.
TEST_F(HandOverThroughTheProgram, ALayoutTheUserDeclinedToOpenStaysNamed) {
    const QString own = layout("own");
    const QString handed = layout("handed");
    QStringList questions;
    m_questions.script = [&](const QString& text, MessageButtons) {
        questions << text;
        return QuestionsWithStarts::Step{
            questions.size() == 1 ? QStringList{handed} : QStringList{}, MessageAnswer::Cancel};
    };
    ASSERT_TRUE(start(own));
    ASSERT_EQ(TheEngine().SetMorphFrames(0, 41), 0);

    EXPECT_FALSE(frame()->close());
    ASSERT_TRUE(WaitFor([&] { return questions.size() == 2 && !frame()->hasWaitingHandOvers(); }));
    EXPECT_EQ(questions[1],
              "The current layout is not saved. Do you want to save it now, before handed.tvl "
              "opens in its place?");
    EXPECT_EQ(openLayout(), QFile::encodeName(own));
    EXPECT_EQ(TheEngine().IsLayoutUnchanged(), 0);
    EXPECT_TRUE(frame()->isVisible());
    EXPECT_EQ(frame()->statusPane()->text(),
              "Not opened, as you kept the current layout: handed.tvl");
    EXPECT_EQ(frame()->recentFiles().entries().value(0), QFile::encodeName(handed));
    // The recent list holds it from now on, not the next copy.
    EXPECT_FALSE(KeptLayouts().contains(QFile::encodeName(handed)));

    // Opened from there later (No to saving the edited layout), it is named no longer.
    m_questions.script = [](const QString&, MessageButtons) {
        return QuestionsWithStarts::Step{{}, MessageAnswer::No};
    };
    frame()->openRecentLayout(0);
    EXPECT_EQ(openLayout(), QFile::encodeName(handed));
    EXPECT_TRUE(frame()->statusPane()->text().isEmpty());
}

// Counts the times a widget is put above others (raised).
class RaiseCounter : public QObject {
public:
    explicit RaiseCounter(QWidget* widget) { widget->installEventFilter(this); }
    int raised = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange) ++raised;
        return false;
    }
};

// A layout handed over while a menu is open (the user is about to pick Exit or Close, meant for
// the open layout) waits until the menu has closed, and the status bar says so meanwhile, naming
// the menu, beside the tip of the item the pointer is on. The window is not raised over the open
// menu, which would hide it while it still takes the clicks.
TEST_F(HandOverThroughTheProgram, ALayoutHandedOverWhileAMenuIsOpenOpensOnceItCloses) {
    const QString own = layout("own");
    const QString handed = layout("handed");
    ASSERT_TRUE(start(own));
    ASSERT_TRUE(runsWith(own));
    QMenuBar* bar = frame()->menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    QAction* opener = bar->actions().first();
    QMenu* menu = opener->menu();
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(opener).center());
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == menu; }));
    // The pointer comes to rest on the first item that has a tip.
    QAction* item = nullptr;
    for (QAction* action : menu->actions())
        if (item == nullptr && action->isVisible() && !action->statusTip().isEmpty()) item = action;
    ASSERT_NE(item, nullptr);
    const QPoint itemCentre = menu->actionGeometry(item).center();
    for (int step = 8; step >= 0; --step) QTest::mouseMove(menu, itemCentre + QPoint(step * 4, 0));
    ASSERT_TRUE(
        WaitFor([&] { return frame()->statusBar()->currentMessage() == item->statusTip(); }));
    RaiseCounter raises(frame());

    EXPECT_EQ(StartLater(handed), 0);
    EXPECT_TRUE(WaitFor([&] {
        return !frame()->statusPane()->text().isEmpty() || openLayout() != QFile::encodeName(own);
    }));
    EXPECT_EQ(frame()->statusPane()->text(), "Opens when the File menu closes: handed.tvl");
    EXPECT_EQ(frame()->statusBar()->currentMessage(), item->statusTip());
    // The note shows whole, beside the tip, once the status bar has laid itself out again.
    const QLabel* note = frame()->statusPane();
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(WaitFor([&] { return note->width() >= note->sizeHint().width(); }))
        << note->width() << " < " << note->sizeHint().width();
    EXPECT_EQ(openLayout(), QFile::encodeName(own));
    EXPECT_EQ(raises.raised, 0);
    menu->close();
    EXPECT_TRUE(runsWith(handed));
    EXPECT_TRUE(frame()->statusPane()->text().isEmpty());
}

// A layout handed over while a picture's or the timeline's menu is open waits for that menu,
// which runs in an event loop of its own, and the status bar names it.
TEST_F(HandOverThroughTheProgram, ALayoutHandedOverWhileAContextMenuIsOpenWaitsForThatMenu) {
    const QString own = layout("own");
    ASSERT_TRUE(start(own));
    ASSERT_TRUE(runsWith(own));
    const struct {
        const char* widget;
        const char* menu;
    } cases[] = {{"PicView", "Picture"}, {"TimelineMorphButton", "Timeline Morph"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widget);
        const QString handed = layout(QStringLiteral("handed-") + c.widget);
        QWidget* target = frame()->findChild<QWidget*>(c.widget);
        ASSERT_NE(target, nullptr);
        // A right-click: on a picture, in the view's viewport.
        if (auto* view = qobject_cast<QAbstractScrollArea*>(target)) target = view->viewport();
        int exit = -2;
        QString shown;
        std::optional<HandOverWait> gate;
        QTimer::singleShot(0, frame(), [&] {
            if (!WaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }))
                return;
            exit = StartLater(handed);
            WaitFor([&] { return !frame()->statusPane()->text().isEmpty(); });
            shown = frame()->statusPane()->text();
            gate = frame()->handOverWait();
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        const QPoint at(target->width() / 2, target->height() / 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &click);

        EXPECT_EQ(exit, 0);
        EXPECT_EQ(
            shown,
            QStringLiteral("Opens when the %1 menu closes: handed-%2.tvl").arg(c.menu, c.widget));
        EXPECT_TRUE(gate == HandOverWait::Menu);
        EXPECT_TRUE(runsWith(handed));
    }
}

// Layouts handed over behind a question are kept for the next copy from the moment they arrive
// (a second start meanwhile leaves the first's alone), each until it has opened: a copy that
// then ends, however it ends, leaves none of them to open again.
TEST_F(HandOverThroughTheProgram, LayoutsHandedOverAreKeptForTheNextCopyUntilTheyHaveOpened) {
    // The layouts are kept in the state folder of a home no other user can change the way to.
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    const QString own = layout("own");
    const QString first = layout("first");
    const QString second = layout("second");
    ASSERT_TRUE(start(own));
    ASSERT_TRUE(runsWith(own));
    QByteArray keptMeanwhile;
    // A start without a layout between them only brings the window to the front: it leaves
    // nothing to open, here or in the next copy.
    m_questions.script = [&](const QString&, MessageButtons) {
        return QuestionsWithStarts::Step{{first, QString(), second}, MessageAnswer::No};
    };
    m_questions.whileUp = [&] { keptMeanwhile = KeptLayouts(); };
    ShowMessage(frame(), "?", MessageKind::Question, MessageButtons::YesNo);

    EXPECT_TRUE(runsWith(second));
    EXPECT_EQ(m_questions.exits, (QList<int>{0, 0, 0}));
    EXPECT_EQ(keptMeanwhile,
              EncodeHandOver(QFile::encodeName(first)) + EncodeHandOver(QFile::encodeName(second)));
    EXPECT_FALSE(QFileInfo::exists(WaitingLayoutsFile()));
}

// A copy that ends while a layout handed over to it waits (behind its own start's question)
// leaves the layout to the next copy, which opens it at its start and says so: ended by SIGTERM
// (logout, shutdown) or SIGHUP (the session's end), or killed with SIGKILL, which nothing
// handles, as a crash or the end of its X server ends it.
TEST_F(HandOverThroughTheProgram, ALayoutWaitingInACopyThatEndsOpensInTheNextCopy) {
    // The layouts are kept in the state folder of a home no other user can change the way to.
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(signal);
        const QString suffix = QString::number(signal);
        const QString handed = layout("handed-" + suffix);
        QProcess copy;
        copy.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tavrolin"));
        copy.setArguments({layout("asks-" + suffix, {}, {"astronaut.jpg"})});
        copy.setProcessChannelMode(QProcess::ForwardedChannels);
        copy.start();
        ASSERT_TRUE(copy.waitForStarted());
        // Once the copy holds its lock, the later start hands over to it, however long it takes
        // to listen.
        const FdHandle run(open(QFile::encodeName(m_dir.filePath("run")).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(
            WaitFor([&] { return InstanceLock::isHeldIn(run.get(), "tavrolin.lock"); }, 60000));
        EXPECT_EQ(StartLater(handed), 0);
        // The later start has ended once it said Go, and the copy takes the layout a moment
        // later: a copy ended by SIGTERM or SIGHUP hears out such starts before it ends, one
        // killed does not.
        if (signal == SIGKILL) {
            ASSERT_TRUE(
                WaitFor([&] { return KeptLayouts().contains(QFile::encodeName(handed)); }, 60000));
        }
        ASSERT_EQ(::kill(pid_t(copy.processId()), signal), 0);
        ASSERT_TRUE(copy.waitForFinished(60000));
        EXPECT_EQ(copy.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(copy.exitCode(), signal);

        m_questions.shown.clear();
        ASSERT_TRUE(start(layout("next-" + suffix)));
        EXPECT_TRUE(runsWith(handed));
        // Named by its whole path, and told only what this copy does now: it has not opened yet.
        EXPECT_EQ(m_questions.shown.filter("ended before it could open them"),
                  QStringList(LookupText("HANDOVER_KEPT_FROM_LAST_COPY")
                                  .arg(ShownFileName(QFile::encodeName(handed)))))
            << m_questions.shown.join('\n').toStdString();
        EXPECT_FALSE(m_questions.shown.join('\n').contains("They open now"));
        m_app.reset();
    }
}

// A copy ended by a signal that cannot keep the layouts waiting in it (its state folder's name is
// taken by a file) says on its error output which layouts, where and why, and the next start says
// it in its window, once: once it has said it.
TEST_F(HandOverThroughTheProgram, ACopyEndedBySignalThatCannotKeepItsLayoutsNamesThem) {
    // The layouts are kept in the state folder of a home no other user can change the way to.
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    const QString handed = layout("handed");
    // The state folder in the account's home: the one given in the temporary folder is not the
    // user's alone.
    const QString kept = m_account.home() + ".local/state/tavrolin";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
    QFile inTheWay(kept);
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    QProcess copy;
    copy.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/tavrolin"));
    copy.setArguments({layout("asks", {}, {"astronaut.jpg"})});
    copy.start();
    ASSERT_TRUE(copy.waitForStarted());
    const FdHandle run(open(QFile::encodeName(m_dir.filePath("run")).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(WaitFor([&] { return InstanceLock::isHeldIn(run.get(), "tavrolin.lock"); }, 60000));
    EXPECT_EQ(StartLater(handed), 0);
    ASSERT_EQ(::kill(pid_t(copy.processId()), SIGTERM), 0);
    ASSERT_TRUE(copy.waitForFinished(60000));

    const QString said = QString::fromLocal8Bit(copy.readAllStandardError());
    EXPECT_TRUE(said.contains("handed.tvl") && said.contains(kept) &&
                said.contains(qt_error_string(ENOTDIR)))
        << said.toStdString();

    // A start ended before its window was up (killed as it started) leaves them to be said by
    // the start after it.
    const struct {
        const char* start;
        bool windowUp;
        bool told;
    } starts[] = {{"ended", false, false}, {"next", true, true}, {"after", true, false}};
    for (const auto& s : starts) {
        SCOPED_TRACE(s.start);
        m_questions.shown.clear();
        const QString next = layout(s.start);
        ASSERT_TRUE(start(next));
        ASSERT_TRUE(runsWith(next));
        // What a start says, it says as its window is up.
        if (s.windowUp) QCoreApplication::processEvents();
        const QStringList notKept = m_questions.shown.filter("could not keep them");
        EXPECT_EQ(notKept.size(), s.told ? 1 : 0) << m_questions.shown.join('\n').toStdString();
        if (s.told) {
            EXPECT_TRUE(notKept.value(0).contains(handed) &&
                        notKept.value(0).contains(kept + "/waiting-layouts") &&
                        notKept.value(0).contains(qt_error_string(ENOTDIR)))
                << notKept.value(0).toStdString();
        }
        m_app.reset();
    }
}

// A layout this copy cannot keep for the next (its state folder's name is taken by a file) is
// noted in its settings from the moment it arrives, for the next start to name should this copy
// end first; once it has opened, the note is gone, and the next start names nothing.
TEST_F(HandOverThroughTheProgram, ALayoutThatCouldNotBeKeptButOpenedIsNotNamedAtTheNextStart) {
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    const QString kept = m_account.home() + ".local/state/tavrolin";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).path()));
    QFile inTheWay(kept);
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const QString handed = layout("handed");
    ASSERT_TRUE(start(layout("own")));
    QStringList notedMeanwhile;
    m_questions.script = [&](const QString&, MessageButtons) {
        return QuestionsWithStarts::Step{{handed}, MessageAnswer::No};
    };
    m_questions.whileUp = [&] {
        const QSettings settings(QApplication::organizationName(), QApplication::applicationName());
        notedMeanwhile = settings.value("layoutsnotkept/layouts").toStringList();
    };
    ShowMessage(frame(), "?", MessageKind::Question, MessageButtons::YesNo);
    ASSERT_TRUE(runsWith(handed));
    EXPECT_EQ(notedMeanwhile.size(), 1);
    EXPECT_TRUE(notedMeanwhile.value(0).contains("handed.tvl"))
        << notedMeanwhile.join('\n').toStdString();
    m_app.reset();

    m_questions.shown.clear();
    m_questions.whileUp = {};
    const QString next = layout("next");
    ASSERT_TRUE(start(next));
    ASSERT_TRUE(runsWith(next));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_questions.shown.filter("could not keep them").isEmpty())
        << m_questions.shown.join('\n').toStdString();
}

// A quitting copy writes its settings and recent list before it gives its lock back: a start
// that becomes the running copy the moment the lock is free reads them.
TEST_F(HandOverThroughTheProgram, AQuittingCopyWritesItsSettingsBeforeItGivesItsLockBack) {
    const QString own = layout("own");
    ASSERT_TRUE(start(own));
    ASSERT_TRUE(runsWith(own));
    const FdHandle run(open(QFile::encodeName(m_dir.filePath("run")).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(run);
    std::optional<bool> heldWhenWritten;
    QObject::connect(frame(), &MainFrame::settingsWritten,
                     [&] { heldWhenWritten = InstanceLock::isHeldIn(run.get(), "tavrolin.lock"); });
    EXPECT_TRUE(frame()->close());
    EXPECT_EQ(heldWhenWritten, std::optional<bool>(true));
    EXPECT_FALSE(InstanceLock::isHeldIn(run.get(), "tavrolin.lock"));
}

}  // namespace
