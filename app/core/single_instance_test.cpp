#include "app/core/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "app/core/app_folders_test_support.h"
#include "app/core/command_line.h"
#include "app/core/hand_over_frame.h"
#include "app/core/open_descriptors.h"
#include "app/core/private_folder.h"
#include "engine/core/fd_handle.h"
#include "tests/support/descriptor_limit.h"
#include "tests/support/scoped_environment.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/text/text_helpers.h"

namespace {

QByteArray Frame(const char* magic, quint32 tag, quint32 length, const QByteArray& body) {
    QByteArray frame(magic, 4);
    frame.resize(12);
    qToLittleEndian<quint32>(tag, frame.data() + 4);
    qToLittleEndian<quint32>(length, frame.data() + 8);
    return frame + body;
}

TEST(HandOverFrame, RoundTripsTheSystemsBytesAndRejectsMalformedFrames) {
    const QByteArray texts[] = {QByteArray("/home/u/My Layouts/Gr\xc3\xbc\xc3\x9f"
                                           "e 1.tvl"),
                                QByteArray("/home/u/caf\xe9/a.tvl"),
                                QByteArray("*<?xml version=\"1.0\"?><ilos_tavrolin_layout/>"),
                                QByteArray()};
    for (const QByteArray& text : texts) {
        QByteArray decoded = "unchanged";
        EXPECT_EQ(DecodeHandOver(EncodeHandOver(text), &decoded), HandOverStatus::Complete);
        EXPECT_EQ(decoded, text);
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        HandOverStatus status;
    };
    const Case cases[] = {
        {"truncated header", EncodeHandOver("abc").left(7), HandOverStatus::NeedMore},
        {"truncated body", EncodeHandOver("abc").left(13), HandOverStatus::NeedMore},
        {"wrong magic", Frame("XXXX", 0, 3, "abc"), HandOverStatus::Invalid},
        {"wrong magic early", QByteArray("TX"), HandOverStatus::Invalid},
        // A copy that sends text only: old and new copies refuse each other cleanly.
        {"the older frame", Frame("TVL2", 0, 3, "abc"), HandOverStatus::Invalid},
        {"wrong tag", Frame("TVL3", 1, 3, "abc"), HandOverStatus::Invalid},
        {"oversized", Frame("TVL3", 0, (4u << 20) + 1, ""), HandOverStatus::Invalid},
        {"trailing bytes", Frame("TVL3", 0, 3, "abcd"), HandOverStatus::Invalid},
        {"embedded nul", Frame("TVL3", 0, 3, QByteArray("a\0b", 3)), HandOverStatus::Invalid},
    };
    for (const Case& c : cases) {
        QByteArray decoded = "unchanged";
        EXPECT_EQ(DecodeHandOver(c.bytes, &decoded), c.status) << c.name;
        EXPECT_EQ(decoded, "unchanged") << c.name;
    }
}

TEST(CommandLine, PathsBecomeAbsoluteAgainstTheFolderAtStartAndKeepTheirBytes) {
    struct Case {
        QList<QByteArray> arguments;
        std::optional<QByteArray> text;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"my layout.tvl"}, "/start/here/my layout.tvl"},
        {{"../up/x.tvl"}, "/start/up/x.tvl"},
        {{"/abs/y.tvl"}, "/abs/y.tvl"},
        {{"/abs//./z/../y.tvl"}, "/abs/y.tvl"},
        {{"\"quoted name.tvl\""}, "/start/here/quoted name.tvl"},
        {{"\""}, QByteArray()},
        {{"*<?xml version=\"1.0\"?>"}, "*<?xml version=\"1.0\"?>"},
        {{"\"*<?xml?>\""}, "*<?xml?>"},
        // A folder named in Latin-1: the bytes as they are on the disk, not U+FFFD.
        {{"caf\xe9/a.tvl"}, "/start/here/caf\xe9/a.tvl"},
        {{"/caf\xe9/\xff\xfe.tvl"}, "/caf\xe9/\xff\xfe.tvl"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeCommandLine(c.arguments, "/start/here"), c.text)
            << c.arguments.join(' ').toStdString();
    }
    EXPECT_EQ(AbsoluteCleanPath("x.tvl", "/d\xe9j\xe0"), "/d\xe9j\xe0/x.tvl");
    {
        // ".." after a link leaves the folder the link leads to, as the system opens it: not
        // the file beside the link.
        QTemporaryDir links;
        const QByteArray top = QFile::encodeName(QFileInfo(links.path()).canonicalFilePath());
        ASSERT_TRUE(QDir(links.path()).mkpath(QStringLiteral("real/sub")));
        ASSERT_EQ(symlink("real/sub", (top + "/link").constData()), 0);
        EXPECT_EQ(AbsoluteCleanPath("link/../x.tvl", top), top + "/real/x.tvl");
        EXPECT_EQ(AbsoluteCleanPath(top + "/link/./../sub/../y.tvl", "/"), top + "/real/y.tvl");
        EXPECT_EQ(AbsoluteCleanPath("real/sub/../z.tvl", top), top + "/real/z.tvl");
        EXPECT_EQ(AbsoluteCleanPath("link/../..x/...tvl", top), top + "/real/..x/...tvl");
    }
    EXPECT_EQ(FolderOfPath("/caf\xe9/a.tvl"), "/caf\xe9");
    EXPECT_EQ(FolderOfPath("/a.tvl"), "/");

    // Normalised once at start, the path stays right after the folder changes.
    const QString saved = QDir::currentPath();
    QTemporaryDir dir;
    const auto path = NormalizeCommandLine({"a.tvl"}, CurrentFolderBytes());
    QDir::setCurrent(dir.path());
    EXPECT_EQ(*path, QFile::encodeName(QDir(saved).absoluteFilePath("a.tvl")));
    QDir::setCurrent(saved);

    EXPECT_TRUE(IsAcceptableHandOverText(""));
    EXPECT_TRUE(IsAcceptableHandOverText("/abs/a.tvl"));
    EXPECT_TRUE(IsAcceptableHandOverText("/caf\xe9/a.tvl"));
    EXPECT_TRUE(IsAcceptableHandOverText("*<xml/>"));
    EXPECT_FALSE(IsAcceptableHandOverText("relative.tvl"));
}

// A name too long for the system is refused before anything is opened, however long it is.
TEST(CommandLine, PathsLongerThanTheSystemTakesAreTooLong) {
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray longestName(NAME_MAX, 'n');
    const QByteArray deepFolder = (QByteArray(200, 'd') + '/').repeated(19);
    struct Case {
        const char* name;
        QByteArray path;
        bool tooLong;
    };
    const Case cases[] = {
        {"plain", folder + "a.tvl", false},
        {"longest name", folder + longestName, false},
        {"name over the limit", folder + longestName + "n", true},
        {"the limit counts bytes", folder + QByteArray("\xc3\xbc").repeated(NAME_MAX / 2 + 1),
         true},
        {"in folders not made yet", folder + "new/" + longestName + "n/a.tvl", true},
        {"just under PATH_MAX", "/" + deepFolder + "a.tvl", false},
        {"PATH_MAX in all", "/" + deepFolder + deepFolder, true},
        {"megabytes", "/" + QByteArray(4 << 20, 'x'), true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPathTooLong(c.path), c.tooLong) << c.name;
}

// The names in a folder, to show that a start read or wrote nothing there.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// Pumps events until the condition holds or two seconds passed.
template <typename Condition>
bool WaitFor(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000) QCoreApplication::processEvents();
    return condition();
}

// Keeps each text the copy receives, in order.
void KeepReceived(SingleInstance& copy, QList<QByteArray>& received) {
    QObject::connect(&copy, &SingleInstance::textReceived,
                     [&received](const QByteArray& text) { received << text; });
}

// Hands `text` over from a later start in another thread while this one runs the first copy's
// events; answers how the later start came out once the first copy received something or
// two seconds passed.
HandOverResult HandOverBeside(const SingleInstance& later, const QByteArray& text,
                              const QList<QByteArray>& received) {
    std::atomic<bool> done{false};
    HandOverResult result = HandOverResult::NoAnswer;
    std::thread sender([&] {
        result = later.handOver(text);
        done = true;
    });
    WaitFor([&] { return done && !received.isEmpty(); });
    sender.join();
    return result;
}

TEST(SingleInstance, SecondStartHandsItsPathToTheFirstAsTheSystemsBytes) {
    QTemporaryDir dir;
    SingleInstance first("tavrolin", {dir.path()});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    QList<QByteArray> received;
    KeepReceived(first, received);

    SingleInstance second("tavrolin", {dir.path()});
    EXPECT_EQ(second.tryBecomeFirst(), InstanceRole::Later);
    const QByteArray path =
        "/home/u/caf\xe9/Gr\xc3\xbc\xc3\x9f"
        "e 2.tvl";
    EXPECT_EQ(HandOverBeside(second, path, received), HandOverResult::Taken);
    EXPECT_EQ(received, QList<QByteArray>{path});
    // The socket is the user's alone, as the folder is.
    struct stat info {};
    ASSERT_EQ(lstat(QFile::encodeName(first.serverPath()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);
}

// Whether a byte waits to be read on the descriptor.
bool Readable(int fd) {
    pollfd waiting{fd, POLLIN, 0};
    return poll(&waiting, 1, 0) > 0;
}

// A later start's layout is offered, to be kept for the next copy, before the start hears Ready:
// once the start says Go it ends counting on this copy, which may be killed before it reads that
// Go. A start that closes without Go withdraws what it offered; one that says Go hands it over.
TEST(SingleInstance, OffersAHandOverBeforeReadyAndWithdrawsOneWithoutGo) {
    QTemporaryDir dir;
    SingleInstance first("tavrolin", {dir.path()});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    const QByteArray path = QFile::encodeName(first.serverPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const QByteArray frame = EncodeHandOver("/a.tvl");
    for (const bool go : {false, true}) {
        SCOPED_TRACE(go ? "Go" : "no Go");
        const FdHandle start(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ASSERT_EQ(connect(start.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
                  0);
        QObject scope;
        QList<QByteArray> offered, withdrawn, received;
        bool readyBeforeOffered = false;
        QObject::connect(&first, &SingleInstance::textOffered, &scope, [&](const QByteArray& text) {
            readyBeforeOffered = Readable(start.get());
            offered << text;
        });
        QObject::connect(&first, &SingleInstance::textWithdrawn, &scope,
                         [&](const QByteArray& text) { withdrawn << text; });
        QObject::connect(&first, &SingleInstance::textReceived, &scope,
                         [&](const QByteArray& text) { received << text; });
        ASSERT_EQ(send(start.get(), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL),
                  frame.size());
        ASSERT_TRUE(WaitFor([&] { return Readable(start.get()); }));
        EXPECT_EQ(offered, QList<QByteArray>{"/a.tvl"});
        EXPECT_FALSE(readyBeforeOffered);
        char ready = 0;
        ASSERT_EQ(recv(start.get(), &ready, 1, 0), 1);
        EXPECT_EQ(ready, HandOverReady);
        if (go) {
            ASSERT_EQ(send(start.get(), &HandOverGo, 1, MSG_NOSIGNAL), 1);
        }
        shutdown(start.get(), SHUT_RDWR);
        EXPECT_TRUE(WaitFor([&] { return !withdrawn.isEmpty() || !received.isEmpty(); }));
        // Whatever else the end of the connection brings.
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(received, go ? QList<QByteArray>{"/a.tvl"} : QList<QByteArray>());
        EXPECT_EQ(withdrawn, go ? QList<QByteArray>() : QList<QByteArray>{"/a.tvl"});
    }
}

// A first copy that was busy (or stopped) past the sender's limit finds the hand-over when it
// runs again; the sender has opened the layout itself by then, so this copy must not.
TEST(SingleInstance, HandOverTheSenderGaveUpIsDropped) {
    QTemporaryDir dir;
    SingleInstance first("tavrolin", {dir.path()});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    int received = 0;
    QObject::connect(&first, &SingleInstance::textReceived, [&] { ++received; });
    SingleInstance second("tavrolin", {dir.path()});
    ASSERT_EQ(second.tryBecomeFirst(), InstanceRole::Later);
    HandOverResult handed = HandOverResult::Taken;
    // The first copy runs no events until the sender has given up.
    std::thread later([&] { handed = second.handOver("/a.tvl", 300, 300); });
    later.join();
    EXPECT_EQ(handed, HandOverResult::NoAnswer);
    WaitFor([&] { return received > 0; });
    EXPECT_EQ(received, 0);
}

// A copy that had to keep its lock in a later folder (the runtime folder was full when it
// started) stays the one copy once the earlier folder takes files again.
TEST(SingleInstance, LiveLockInAnyFolderMakesALaterStart) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("runtime"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QStringList folders = {dir.filePath("runtime"), dir.filePath("private")};
    SingleInstance first("tavrolin", folders);
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    QList<QByteArray> received;
    KeepReceived(first, received);

    ASSERT_TRUE(blocker.remove());
    SingleInstance second("tavrolin", folders);
    EXPECT_EQ(second.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_EQ(second.lockPath(), dir.filePath("private/tavrolin.lock"));
    {
        // The earlier folder's lock, which the later start took on its way, was given back.
        SingleInstance third("tavrolin", {dir.filePath("runtime")});
        EXPECT_EQ(third.tryBecomeFirst(), InstanceRole::First);
    }
    EXPECT_EQ(HandOverBeside(second, "/a.tvl", received), HandOverResult::Taken);
}

TEST(SingleInstance, MalformedFrameIsDroppedWithoutEffect) {
    QTemporaryDir dir;
    SingleInstance first("tavrolin", {dir.path()});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    int received = 0;
    QObject::connect(&first, &SingleInstance::textReceived, [&] { ++received; });
    bool closed = false;
    std::atomic<bool> done{false};
    std::thread peer([&] {
        QLocalSocket socket;
        socket.connectToServer(first.serverPath());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(Frame("TVL3", 0, 3, QByteArray("a\0b", 3)));
        socket.waitForBytesWritten(1000);
        closed = !socket.waitForReadyRead(1500) && socket.state() != QLocalSocket::ConnectedState;
        done = true;
    });
    WaitFor([&] { return done.load(); });
    peer.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(received, 0);
}

TEST(SingleInstance, LaterStartGivesUpWhenNobodyAnswers) {
    QTemporaryDir dir;
    SingleInstance later("tavrolin", {dir.path()});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(later.handOver("/x.tvl", 400), HandOverResult::NoAnswer);
    EXPECT_LT(timer.elapsed(), 2000);
}

// A socket connected to the first copy's, as a later start's end of it, driven by hand.
class RawPeer {
public:
    explicit RawPeer(const QString& path) : m_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        std::strncpy(address.sun_path, bytes.constData(), sizeof address.sun_path - 1);
        m_connected =
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawPeer() { close(m_fd); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    bool connected() const { return m_connected; }
    bool send(const QByteArray& bytes) const {
        return ::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }
    // The next byte the copy sends; -1 when it closed, -2 when nothing came within `ms`.
    int answer(int ms) const {
        pollfd ready{m_fd, POLLIN, 0};
        if (poll(&ready, 1, ms) != 1) return -2;
        char byte = 0;
        return ::read(m_fd, &byte, 1) == 1 ? byte : -1;
    }

private:
    int m_fd;
    bool m_connected = false;
};

// A copy that begins to quit stops listening: what a sender it already told Ready hands over is
// still its own, a sender it had not answered yet is closed and looks again, and once the copy
// has given its lock back, a later start is the first copy itself. A quit that gives way listens
// again.
TEST(SingleInstance, ACopyThatQuitsKeepsWhatItWasToldAndLeavesLaterStartsTheirOwn) {
    QTemporaryDir dir;
    SingleInstance first("tavrolin", {dir.path()});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    QList<QByteArray> received;
    KeepReceived(first, received);
    const QByteArray socketPath = QFile::encodeName(first.serverPath());

    RawPeer told(first.serverPath());
    RawPeer halfway(first.serverPath());
    ASSERT_TRUE(told.connected() && halfway.connected());
    ASSERT_TRUE(told.send(EncodeHandOver("/told.tvl")));
    ASSERT_TRUE(halfway.send(EncodeHandOver("/halfway.tvl").left(6)));
    int ready = -2;
    ASSERT_TRUE(WaitFor([&] {
        if (ready == -2) ready = told.answer(0);
        return ready != -2;
    }));
    ASSERT_EQ(ready, 1);
    // The sender answers Go only once the copy has begun to quit.
    std::thread go([&] {
        struct stat info {};
        while (lstat(socketPath.constData(), &info) == 0) std::this_thread::yield();
        told.send(QByteArray(1, '\2'));
    });
    first.stopListening();
    go.join();
    EXPECT_EQ(received, QList<QByteArray>{"/told.tvl"});
    EXPECT_EQ(halfway.answer(2000), -1);

    // Meanwhile a later start waits for the lock, and is the first copy once it is free.
    SingleInstance later("tavrolin", {dir.path()});
    ASSERT_EQ(later.tryBecomeFirst(), InstanceRole::Later);
    std::atomic<bool> done{false};
    HandOverResult result = HandOverResult::Taken;
    std::thread sender([&] {
        result = later.handOver("/later.tvl", 20000);
        done = true;
    });
    // It looks a few times, finding the lock held and nobody listening.
    QElapsedTimer looking;
    looking.start();
    while (looking.elapsed() < 300) QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    first.release();
    sender.join();
    EXPECT_EQ(result, HandOverResult::Gone);
    EXPECT_EQ(later.tryBecomeFirst(), InstanceRole::First);
    EXPECT_EQ(received, QList<QByteArray>{"/told.tvl"});

    later.stopListening();
    later.listenAgain();
    QList<QByteArray> receivedLater;
    KeepReceived(later, receivedLater);
    SingleInstance last("tavrolin", {dir.path()});
    ASSERT_EQ(last.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_EQ(HandOverBeside(last, "/last.tvl", receivedLater), HandOverResult::Taken);
    EXPECT_EQ(receivedLater, QList<QByteArray>{"/last.tvl"});
}

// Pumps events for `ms`: what the copy would do meanwhile, it has done.
void RunEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents();
}

// Connections a process of the user's holds open, each told Ready and never saying Go. They are
// made without waiting: a connection the copy's backlog has no room for is not made.
class HeldConnections {
public:
    HeldConnections(const QString& path, int count) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        std::strncpy(address.sun_path, bytes.constData(), sizeof address.sun_path - 1);
        const QByteArray frame = EncodeHandOver("/held.tvl");
        for (int i = 0; i < count; ++i) {
            FdHandle fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            m_connected = m_connected && fd &&
                          ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address),
                                    sizeof address) == 0 &&
                          ::send(fd.get(), frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) ==
                              frame.size();
            m_held.push_back({std::move(fd), false});
        }
    }
    bool connected() const { return m_connected; }
    // How many the copy told Ready that are still held.
    int toldReady() {
        int ready = 0;
        for (Held& held : m_held) {
            char byte = 0;
            if (held.fd && !held.ready) held.ready = ::read(held.fd.get(), &byte, 1) == 1;
            ready += held.fd && held.ready ? 1 : 0;
        }
        return ready;
    }
    // Lets go of those told Ready, as their starts would once done.
    void dropToldReady() {
        for (Held& held : m_held)
            if (held.ready) held.fd.Close();
    }

private:
    struct Held {
        FdHandle fd;
        bool ready = false;
    };
    std::vector<Held> m_held;
    bool m_connected = true;
};

// A process that holds hand-over connections open takes no more than HandOversAtOnce of the
// copy's descriptors: the others wait in the listen backlog and are served as those end. A start
// among them waits past its limit as for a busy copy, and hands over once it is served.
TEST(SingleInstance, ServesABoundedNumberOfHandOversAtOnceAndTheOthersInTurn) {
    QTemporaryDir dir;
    SingleInstance first("tavrolin", {dir.path()});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    QList<QByteArray> received;
    KeepReceived(first, received);
    HeldConnections held(first.serverPath(), HandOversAtOnce * 3);
    ASSERT_TRUE(held.connected());
    ASSERT_TRUE(WaitFor([&] { return held.toldReady() >= HandOversAtOnce; }));
    EXPECT_EQ(held.toldReady(), HandOversAtOnce);

    SingleInstance later("tavrolin", {dir.path()});
    ASSERT_EQ(later.tryBecomeFirst(), InstanceRole::Later);
    std::atomic<bool> done{false};
    HandOverResult result = HandOverResult::NoAnswer;
    constexpr int LimitMs = 200;
    std::thread start([&] {
        result = later.handOver("/start.tvl", LimitMs, 60000);
        done = true;
    });
    RunEventsFor(3 * LimitMs);
    EXPECT_FALSE(done);
    QElapsedTimer limit;
    limit.start();
    int mostAtOnce = 0;
    while (!done && limit.elapsed() < 60000) {
        held.dropToldReady();
        QCoreApplication::processEvents();
        mostAtOnce = std::max(mostAtOnce, held.toldReady());
    }
    start.join();
    EXPECT_EQ(result, HandOverResult::Taken);
    EXPECT_LE(mostAtOnce, HandOversAtOnce);
    ASSERT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QList<QByteArray>{"/start.tvl"});
}

// The copy takes no connection while fewer than DescriptorsKeptBack descriptors are free, so
// that a render and the window never lack what hand-overs took; once there is room again, what
// waited is served.
TEST(SingleInstance, KeepsDescriptorsBackForTheRestOfTheProgram) {
    QTemporaryDir dir;
    SingleInstance first("tavrolin", {dir.path()});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    rlimit now{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    std::optional<RawPeer> peer;
    {
        const DescriptorLimit tight(now.rlim_cur - rlim_t(FreeDescriptors()) +
                                    DescriptorsKeptBack / 2);
        ASSERT_TRUE(tight.active());
        peer.emplace(first.serverPath());
        ASSERT_TRUE(peer->connected() && peer->send(EncodeHandOver("/waits.tvl")));
        RunEventsFor(500);
        EXPECT_EQ(peer->answer(0), -2);
    }
    int answer = -2;
    ASSERT_TRUE(WaitFor([&] {
        if (answer == -2) answer = peer->answer(0);
        return answer != -2;
    }));
    EXPECT_EQ(answer, 1);
}

// A process started for a test, ended (SIGKILL) and reaped when the test is done.
struct Child {
    pid_t pid = -1;
    int report = -1;  // what the child tells, when it tells anything
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (report >= 0) close(report);
    }
    // Waits up to `ms` for the child's next word; false when none came.
    bool read(long* word, int ms) const {
        pollfd ready{report, POLLIN, 0};
        return poll(&ready, 1, ms) == 1 && ::read(report, word, sizeof *word) == sizeof *word;
    }
};

// In the child: tells the test a word.
void Tell(int channel, long word) {
    if (write(channel, &word, sizeof word) != sizeof word) _exit(2);
}

// Runs `body` in a child process, which then waits to be killed; the body tells the test what
// it must on the channel it is given. Only system calls may run in the body: the test's other
// threads may hold locks of the library.
template <typename Body>
void StartChild(Child& child, Body body) {
    int channel[2];
    ASSERT_EQ(pipe2(channel, O_CLOEXEC), 0);
    child.pid = fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        body(channel[1]);
        pause();
        _exit(0);
    }
    close(channel[1]);
    child.report = channel[0];
}

// The lock file's lines as a copy of the program before this one wrote them, so that such a
// copy would judge the holder by them: the process, the program, the host.
void WriteLockLines(int fd, pid_t pid, const char* host) {
    char text[128];
    const int size = std::snprintf(text, sizeof text, "%d\ntavrolin\n%s\n", int(pid), host);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, text, size_t(size), 0) != size) _exit(2);
}

// A child that holds the lock in `folder` as a running copy does (an flock, and its number in
// the file), says so on its report, and waits to be killed. With `listenAs` it also listens on
// the folder's socket as that user and reports how many bytes its first connection brought; it
// accepts no other.
void StartLockHolder(Child& child, const QString& folder,
                     std::optional<uid_t> listenAs = std::nullopt) {
    const QByteArray lock = QFile::encodeName(folder + "/tavrolin.lock");
    const QByteArray socketPath = QFile::encodeName(folder + "/tavrolin.socket");
    StartChild(child, [&](int channel) {
        const int fd = open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
        WriteLockLines(fd, getpid(), "elsewhere");
        int listener = -1;
        if (listenAs) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
            listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            unlink(socketPath.constData());
            // The listening user is the one the peer's credentials name; only root becomes
            // another.
            if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                (*listenAs != getuid() && (setgid(*listenAs) != 0 || setuid(*listenAs) != 0)) ||
                listen(listener, 5) != 0)
                _exit(2);
        }
        Tell(channel, 0);
        if (listener < 0) return;
        const int connection = accept(listener, nullptr, nullptr);
        timeval limit{2, 0};
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[256];
        long received = 0;
        ssize_t got = 0;
        while ((got = ::read(connection, buffer, sizeof buffer)) > 0) received += got;
        Tell(channel, received);
    });
    long ready = -1;
    ASSERT_TRUE(child.read(&ready, 5000));
}

// A cleaner that removes the lock file while the first copy runs leaves it the first copy: a
// later start finds its socket answering, hands over to it, and leaves the socket alone. A
// socket nobody answers on is a copy's that ended, and the next start takes its name.
TEST(SingleInstance, ALaterStartHandsOverToASocketThatAnswersWhateverBecameOfTheLock) {
    QTemporaryDir dir;
    SingleInstance first("tavrolin", {dir.path()});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    QList<QByteArray> received;
    KeepReceived(first, received);
    struct stat before {};
    ASSERT_EQ(lstat(QFile::encodeName(first.serverPath()).constData(), &before), 0);
    ASSERT_TRUE(QFile::remove(first.lockPath()));

    // This start also has a folder the running copy did not (a runtime folder it started
    // without).
    QTemporaryDir runtime;
    SingleInstance second("tavrolin", {runtime.path(), dir.path()});
    EXPECT_EQ(second.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_EQ(HandOverBeside(second, "/a.tvl", received), HandOverResult::Taken);
    EXPECT_EQ(received, QList<QByteArray>{"/a.tvl"});
    struct stat after {};
    ASSERT_EQ(lstat(QFile::encodeName(first.serverPath()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    // The later start holds none of the locks it took on its way, nor listens anywhere.
    SingleInstance third("tavrolin", {dir.path()});
    EXPECT_EQ(third.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_TRUE(Entries(runtime.path()) == QStringList{"tavrolin.lock"});
    SingleInstance fourth("tavrolin", {runtime.path()});
    EXPECT_EQ(fourth.tryBecomeFirst(), InstanceRole::First);

    QTemporaryDir ended;
    const QByteArray stale = QFile::encodeName(ended.filePath("tavrolin.socket"));
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, stale.constData(), sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    SingleInstance next("tavrolin", {ended.path()});
    EXPECT_EQ(next.tryBecomeFirst(), InstanceRole::First);

    // A copy that answered the start's first look and then stopped answering is named by its own
    // process, not by the lock file the start made anew.
    QTemporaryDir stopped;
    Child copy;
    StartLockHolder(copy, stopped.path(), getuid());
    ASSERT_TRUE(QFile::remove(stopped.filePath("tavrolin.lock")));
    SingleInstance beside("tavrolin", {stopped.path()});
    EXPECT_EQ(beside.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_EQ(beside.lockOwner(), copy.pid);
}

// A first copy still starting (building its window, opening its own layout) listens but serves
// no connection until its events run, which on a loaded machine takes longer than the limit: a
// later start waits for it while it runs, and the copy takes the layout.
TEST(SingleInstance, ALaterStartWaitsPastTheLimitForACopyBusyStarting) {
    QTemporaryDir dir;
    SingleInstance first("tavrolin", {dir.path()});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    QList<QByteArray> received;
    KeepReceived(first, received);
    SingleInstance later("tavrolin", {dir.path()});
    ASSERT_EQ(later.tryBecomeFirst(), InstanceRole::Later);
    std::atomic<bool> begun{false};
    std::atomic<bool> done{false};
    HandOverResult result = HandOverResult::NoAnswer;
    std::thread sender([&] {
        begun = true;
        result = later.handOver("/a.tvl");
        done = true;
    });
    while (!begun) std::this_thread::yield();
    // The copy's start-up: busy past the limit, its events unserved.
    std::this_thread::sleep_for(std::chrono::milliseconds(HandOverLimitMs + 1000));
    WaitFor([&] { return done && !received.isEmpty(); });
    sender.join();
    EXPECT_EQ(result, HandOverResult::Taken);
    EXPECT_EQ(received, QList<QByteArray>{"/a.tvl"});
}

// A copy that does not run (stopped with SIGSTOP) costs a later start the limit alone, not the
// wait for a busy one, whatever its command name holds: the start opens its layout itself.
TEST(SingleInstance, ALaterStartWaitsOnlyTheLimitForAStoppedCopy) {
    QTemporaryDir dir;
    const QByteArray lock = QFile::encodeName(dir.filePath("tavrolin.lock"));
    const QByteArray socketPath = QFile::encodeName(dir.filePath("tavrolin.socket"));
    Child copy;
    StartChild(copy, [&](int channel) {
        // A name that reads as running to whoever takes the first ')' for its end.
        prctl(PR_SET_NAME, "x) S (y");
        const int fd = open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || flock(fd, LOCK_EX) != 0 ||
            bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 5) != 0)
            _exit(2);
        Tell(channel, 0);
    });
    long ready = -1;
    ASSERT_TRUE(copy.read(&ready, 5000));
    ASSERT_EQ(kill(copy.pid, SIGSTOP), 0);
    SingleInstance later("tavrolin", {dir.path()});
    ASSERT_EQ(later.tryBecomeFirst(), InstanceRole::Later);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(later.handOver("/a.tvl"), HandOverResult::NoAnswer);
    // Only a safety net: a start that waited as for a busy copy takes the whole busy limit.
    EXPECT_LT(timer.elapsed(), HandOverBusyLimitMs);
}

// The kernel lets a lock go the moment its holder ends: a copy killed with SIGKILL (or by the
// OOM killer) blocks nothing, whatever host its lock file names.
TEST(SingleInstance, LockOfAKilledCopyIsFreeAtOnce) {
    QTemporaryDir dir;
    Child copy;
    StartLockHolder(copy, dir.path());
    SingleInstance next("tavrolin", {dir.path()});
    ASSERT_EQ(next.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_EQ(next.lockOwner(), copy.pid);
    kill(copy.pid, SIGKILL);
    waitpid(copy.pid, nullptr, 0);
    copy.pid = -1;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(next.tryBecomeFirst(), InstanceRole::First);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(next.lockOwner(), QCoreApplication::applicationPid());
}

// A receiver that no longer takes anything once it said Ready (it dropped the start, which was
// too slow with its Go): the system refuses the Go, and the start is not told its layout was
// taken; it opens the layout itself.
TEST(SingleInstance, AGoTheReceiverRefusesIsNoHandOver) {
    QTemporaryDir dir;
    Child copy;
    StartLockHolder(copy, dir.path());
    const QByteArray path = QFile::encodeName(dir.filePath("tavrolin.socket"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    const QByteArray frame = EncodeHandOver("/a.tvl");
    std::thread receiver([&] {
        const int connection = accept(listener, nullptr, nullptr);
        QByteArray got(frame.size(), '\0');
        if (recv(connection, got.data(), size_t(got.size()), MSG_WAITALL) == got.size()) {
            shutdown(connection, SHUT_RD);
            send(connection, "\1", 1, MSG_NOSIGNAL);
        }
        char end = 0;
        // Until the start has closed its end.
        while (recv(connection, &end, 1, 0) > 0) {
        }
        close(connection);
    });
    SingleInstance later("tavrolin", {dir.path()});
    ASSERT_EQ(later.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_EQ(later.handOver("/a.tvl", 2000), HandOverResult::NoAnswer);
    receiver.join();
    close(listener);
}

// A copy that closes a start's connection before Ready (it stopped listening to quit) took
// nothing: the start looks for a running copy again, and once that copy's lock is free it may be
// the first copy itself.
TEST(SingleInstance, AStartClosedBeforeReadyLooksAgain) {
    QTemporaryDir dir;
    auto copy = std::make_unique<Child>();
    StartLockHolder(*copy, dir.path());
    const QByteArray path = QFile::encodeName(dir.filePath("tavrolin.socket"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    SingleInstance later("tavrolin", {dir.path()});
    ASSERT_EQ(later.tryBecomeFirst(), InstanceRole::Later);
    HandOverResult result = HandOverResult::Taken;
    std::thread sender([&] { result = later.handOver("/a.tvl", 20000); });
    const QByteArray frame = EncodeHandOver("/a.tvl");
    const int connection = accept(listener, nullptr, nullptr);
    QByteArray got(frame.size(), '\0');
    EXPECT_EQ(recv(connection, got.data(), size_t(got.size()), MSG_WAITALL), got.size());
    close(connection);
    close(listener);
    unlink(path.constData());
    copy.reset();
    sender.join();
    EXPECT_EQ(result, HandOverResult::Gone);
    EXPECT_EQ(later.tryBecomeFirst(), InstanceRole::First);
}

// A lock file naming a live process that holds no lock (a dead copy's number, now another
// program's) makes no running copy.
TEST(SingleInstance, ALockFileNamingALiveProcessThatHoldsNoLockIsTaken) {
    QTemporaryDir dir;
    Child unrelated;
    StartChild(unrelated, [](int) {});
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    const int fd = open(QFile::encodeName(dir.filePath("tavrolin.lock")).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    WriteLockLines(fd, unrelated.pid, host);
    close(fd);
    SingleInstance start("tavrolin", {dir.path()});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(start.tryBecomeFirst(), InstanceRole::First);
    EXPECT_LT(timer.elapsed(), 1000);
}

// A folder that cannot hold the lock is never taken for another copy: the next one holds it, and
// a later start finds the first copy there. With no folder left the start runs alone and says
// why for each folder.
TEST(SingleInstance, FolderThatCannotHoldTheLockIsPassedOver) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const QString unusable = dir.filePath("not-a-folder/run");
    const QStringList folders = {unusable, dir.filePath("private")};

    SingleInstance first("tavrolin", folders);
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    EXPECT_EQ(first.lockPath(), dir.filePath("private/tavrolin.lock"));
    EXPECT_EQ(QFile::permissions(dir.filePath("private")) & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    QList<QByteArray> received;
    KeepReceived(first, received);
    SingleInstance second("tavrolin", folders);
    EXPECT_EQ(second.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_EQ(second.lockOwner(), QCoreApplication::applicationPid());
    EXPECT_EQ(HandOverBeside(second, "/a.tvl", received), HandOverResult::Taken);

    SingleInstance alone("tavrolin", {unusable});
    EXPECT_EQ(alone.tryBecomeFirst(), InstanceRole::Alone);
    ASSERT_EQ(alone.refusals().size(), 1);
    EXPECT_TRUE(alone.refusals()[0].startsWith(unusable + ": "));
    EXPECT_TRUE(alone.refusals()[0].endsWith(qt_error_string(ENOTDIR)));
}

// What this user can do alone: a folder of the user's that others may enter is closed to them
// before it is used, and a link in the folder's place is never followed, even to the user's own
// folder.
TEST(PrivateFolders, AFolderOthersCanEnterIsClosedAndALinkIsRefused) {
    QTemporaryDir dir;
    const QString open = dir.filePath("open");
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(chmod(QFile::encodeName(open).constData(), 0777), 0);
    SingleInstance first("tavrolin", {open});
    EXPECT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(open).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const QString link = dir.filePath("link");
    ASSERT_TRUE(QFile::link(open, link));
    SingleInstance linked("tavrolin", {link});
    EXPECT_EQ(linked.tryBecomeFirst(), InstanceRole::Alone);
    ASSERT_EQ(linked.refusals().size(), 1);
    EXPECT_EQ(linked.refusals()[0], link + ": " + qt_error_string(ENOTDIR));
}

// Without a runtime folder, a file of the user's own under the temporary folder's name (left by
// something else) holds no start back: every start passes over it to the first stand-in, and
// they meet there.
TEST(PrivateFolders, AFileOfTheUsersOwnInTheTemporaryFoldersPlaceIsPassedOver) {
    QTemporaryDir dir;
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    const QString name = "tavrolin-" + QString::number(getuid());
    // No runtime folder: the one named is a file, and so is the one Qt would make instead.
    for (const QString& file :
         {QStringLiteral("no-runtime"), "runtime-" + QFile::decodeName(user->pw_name), name}) {
        QFile stray(dir.filePath(file));
        ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    }
    const ScopedEnvironmentVariable runtime(
        "XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath("no-runtime")).toStdString());
    const ScopedEnvironmentVariable temporary("TMPDIR",
                                              QFile::encodeName(dir.path()).toStdString());
    const ScopedEnvironmentVariable state("XDG_STATE_HOME",
                                          QFile::encodeName(dir.filePath("state")).toStdString());
    SingleInstance first("tavrolin");
    EXPECT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    EXPECT_EQ(first.lockPath(), dir.filePath(name + "-1/tavrolin.lock"));
    EXPECT_TRUE(first.othersFolders().isEmpty());
    SingleInstance second("tavrolin");
    EXPECT_EQ(second.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_EQ(second.lockPath(), first.lockPath());
}

// Whether this process runs in a user namespace of its own (its user map is not the whole of the
// system's).
bool InOwnUserNamespace() {
    QFile map(QStringLiteral("/proc/self/uid_map"));
    if (!map.open(QIODevice::ReadOnly)) return false;
    return map.readAll().simplified() != "0 0 4294967295";
}

// Another user's folders are refused before anything in them is read. As root, a folder is made
// and given to another user (nobody); a plain user takes one of those the plain-user run made
// (PutOthersFolder). Elsewhere, a plain user runs the test again in a user and mount namespace of
// its own, where it is root and root's folders are nobody's: a folder of root's, which the test
// cannot own, is mounted on the name. Without root and without user namespaces the test is
// skipped.
class OtherUsersFolders : public ::testing::Test {
protected:
    void SetUp() override {
        m_mounted = InOwnUserNamespace();
        if (m_mounted || CanPutOthersFolders()) return;
        m_ranElsewhere = true;
        runInUserNamespace();
    }
    void TearDown() override {
        // Before the temporary folder is removed, so that its removal never enters root's.
        for (const QByteArray& mount : m_mounts) umount2(mount.constData(), MNT_DETACH);
    }
    // The test ran in a namespace of its own instead of here (and failed here if it failed
    // there).
    bool ranElsewhere() const { return m_ranElsewhere; }
    bool asRoot() const { return !m_mounted && geteuid() == 0; }

    // A folder of the other user's; outside a namespace, open to all, with a lock that its user
    // would hold (a plain user's own, as only root can give it away).
    QString plant(const QString& name) {
        const QString folder = m_dir.filePath(name);
        const QByteArray bytes = QFile::encodeName(folder);
        if (m_mounted) {
            EXPECT_TRUE(QDir().mkdir(folder));
            EXPECT_TRUE(mountRootsFolder(bytes));
            return folder;
        }
        EXPECT_TRUE(PutOthersFolder(folder));
        QFile lock(folder + "/tavrolin.lock");
        EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(getpid()) + "\ntavrolin\nelsewhere\n");
        lock.close();
        if (asRoot()) {
            EXPECT_EQ(chown(QFile::encodeName(lock.fileName()).constData(), OtherUser, OtherUser),
                      0);
        }
        return folder;
    }
    void unplant(const QString& folder) {
        const QByteArray bytes = QFile::encodeName(folder);
        if (m_mounts.removeAll(bytes) > 0) umount2(bytes.constData(), MNT_DETACH);
        QDir(folder).removeRecursively();
    }
    QTemporaryDir m_dir;

private:
    void runInUserNamespace() {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString name = QString::fromLatin1(test->test_suite_name()) + QLatin1Char('.') +
                             QString::fromLatin1(test->name());
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("unshare"),
                  {"--user", "--map-root-user", "--mount", QCoreApplication::applicationFilePath(),
                   "--gtest_filter=" + name});
        if (!run.waitForStarted())
            GTEST_SKIP() << "another user's folder needs root or a user namespace (unshare)";
        run.waitForFinished(120000);
        const QByteArray output = run.readAll();
        if (run.exitCode() != 0 && output.startsWith("unshare:"))
            GTEST_SKIP() << "another user's folder needs root or a user namespace: "
                         << output.trimmed().constData();
        // What the test needs even there (a process of another user's) it said why it skipped.
        if (run.exitCode() == 0 && output.contains("[  SKIPPED ] " + name.toLatin1()))
            GTEST_SKIP() << "skipped in a user namespace too:\n" << output.constData();
        EXPECT_TRUE(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 &&
                    output.contains("[       OK ] " + name.toLatin1()))
            << output.constData();
    }
    // Mounts one of root's folders, which in this namespace is nobody's, on `target`.
    bool mountRootsFolder(const QByteArray& target) {
        for (const char* folder : {"/usr/share", "/usr", "/etc", "/var"}) {
            struct stat info {};
            if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid == getuid())
                continue;
            if (mount(folder, target.constData(), nullptr, MS_BIND, nullptr) == 0) {
                m_mounts << target;
                return true;
            }
        }
        return false;
    }

    bool m_mounted = false;
    bool m_ranElsewhere = false;
    QList<QByteArray> m_mounts;
};

// A link of another user's, for the tests: as root, one made and given to them; in a namespace,
// one of root's where the system has one. Empty when there is none.
QString OthersLink(const QString& folder, const QString& target, bool asRoot) {
    if (asRoot) {
        const QString link = QDir(folder).filePath("link");
        if (!QFile::link(target, link) ||
            lchown(QFile::encodeName(link).constData(), OtherUser, OtherUser) != 0)
            return {};
        return link;
    }
    for (const char* link : {"/dev/fd", "/dev/stdin", "/bin", "/lib", "/sbin"}) {
        struct stat info {};
        if (lstat(link, &info) == 0 && S_ISLNK(info.st_mode) && info.st_uid != getuid())
            return QString::fromLatin1(link);
    }
    return {};
}

TEST_F(OtherUsersFolders, AreNeverUsedAndTheTemporaryFolderTakesANumberedStandIn) {
    if (ranElsewhere()) return;
    const QString planted = plant("tavrolin-0");
    const QStringList before = Entries(planted);
    // The reason is put in words when it is shown, in the language loaded by then, not when the
    // folder was passed over, before any language was.
    FakeEngineApi language;
    {
        const ScopedEngineApi noLanguageYet(language);
        SingleInstance alone("tavrolin", {planted});
        EXPECT_EQ(alone.tryBecomeFirst(), InstanceRole::Alone);
        language.texts["ERR_FOLDER_OTHERUSER"] = "Belongs to another user";
        EXPECT_EQ(alone.refusals(), QStringList{planted + ": Belongs to another user"});
        EXPECT_EQ(alone.othersFolders(), QStringList{planted});
    }
    EXPECT_EQ(Entries(planted), before);

    // A link of the other user's in the folder's place, to a folder of this user's.
    const QString mine = m_dir.filePath("mine");
    ASSERT_TRUE(QDir().mkdir(mine));
    if (const QString link = OthersLink(m_dir.path(), mine, asRoot()); !link.isEmpty()) {
        SingleInstance linked("tavrolin", {link});
        EXPECT_EQ(linked.tryBecomeFirst(), InstanceRole::Alone);
        EXPECT_EQ(linked.othersFolders(), QStringList{link});
        EXPECT_TRUE(Entries(mine).isEmpty());
    }

    // The temporary folder's name and its first stand-in taken: the second stand-in is made,
    // and a later start finds the running copy there.
    const QString base = m_dir.filePath("base");
    plant("base");
    plant("base-1");
    std::vector<PrivateFolder> passedOver;
    const QStringList names = NumberedFolderNames(base, NumberedPrivateFolders);
    PrivateFolder chosen = OpenFirstPrivateFolder(names, &passedOver);
    EXPECT_TRUE(chosen.fd);
    EXPECT_EQ(chosen.path, base + "-2");
    ASSERT_EQ(passedOver.size(), 2u);
    EXPECT_EQ(passedOver[0].path, base);
    EXPECT_EQ(passedOver[1].path, base + "-1");
    // Once the other user's names are gone, later starts still meet in the stand-in.
    unplant(base + "-1");
    passedOver.clear();
    EXPECT_EQ(OpenFirstPrivateFolder(names, &passedOver).path, base + "-2");
    EXPECT_EQ(passedOver.size(), 1u);
}

// The running copy's default folders when another user took names in the shared temporary
// folder: the runtime folder Qt would make there, then the temporary folder's own name, then all
// of its stand-ins. A stand-in serves, or at last the folder in the user's home that no one else
// can take, even when XDG_STATE_HOME names a folder another user made first (kiosks and
// containers put it in /tmp); later starts find the copy there, and the user hears of each
// folder passed over. A home whose state folder is a link into that other user's folder has no
// folder left: the start runs alone, makes nothing of the user's in theirs, and names the state
// folders with the way other users can change.
TEST_F(OtherUsersFolders, ALaterStartFindsTheCopyInAStandInOrInTheHome) {
    if (ranElsewhere()) return;
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const QString runtime = "runtime-" + QFile::decodeName(user->pw_name);
    const QString name = "tavrolin-" + QString::number(getuid());
    // A home as a user's is, on a way no other user can change, where the machine has one.
    const bool privateHome = !PrivateWayBase().isEmpty();
    QTemporaryDir homeFolder(PrivateWayPattern(QStringLiteral("tavrolin-home")));
    ASSERT_TRUE(homeFolder.isValid());
    const QString home = homeFolder.path();
    const QString homeState = home + "/.local/state";
    // No runtime folder: the one named is no folder, and Qt's stand-in for it is the other
    // user's.
    QFile blocker(m_dir.filePath("no-runtime"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const ScopedEnvironmentVariable runtimeFolder(
        "XDG_RUNTIME_DIR", QFile::encodeName(blocker.fileName()).toStdString());
    const ScopedEnvironmentVariable temporary("TMPDIR",
                                              QFile::encodeName(m_dir.path()).toStdString());
    const ScopedEnvironmentVariable homeVariable("HOME", QFile::encodeName(home).toStdString());
    const QString othersState = plant("state");
    const ScopedEnvironmentVariable stateFolder("XDG_STATE_HOME",
                                                QFile::encodeName(othersState).toStdString());
    const QStringList othersStateEntries = Entries(othersState);
    QStringList planted{plant(runtime), plant(name)};
    const struct {
        const char* what;
        int standInsTaken;
        bool homeLinkedToOthers;  // the home's state folder is a link to the other user's
        QString lockFolder;       // empty where the start runs alone
    } cases[] = {
        {"the first stand-in", 0, false, m_dir.filePath(name + "-1")},
        {"every stand-in", NumberedPrivateFolders, false, homeState + "/tavrolin"},
        {"every stand-in and the home's state folder", 0, true, QString()},
    };
    QStringList notTried;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int number = 1; number <= c.standInsTaken; ++number)
            planted << plant(name + "-" + QString::number(number));
        if (c.lockFolder.startsWith(home) && !privateHome) {
            notTried << QString::fromLatin1(c.what);
            continue;
        }
        if (c.homeLinkedToOthers) {
            ASSERT_TRUE(QDir(homeState).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(home + "/.local"));
            ASSERT_TRUE(QFile::link(othersState, homeState));
        }
        FakeEngineApi language;
        language.texts["ERR_FOLDER_OPENWAY"] = "Others can change %1";
        const ScopedEngineApi inWords(language);
        {
            SingleInstance first("tavrolin");
            if (c.lockFolder.isEmpty()) {
                EXPECT_EQ(first.tryBecomeFirst(), InstanceRole::Alone);
                EXPECT_EQ(first.othersFolders(), planted);
                // Both state folders, where the program's folder would have been.
                const QStringList refusals = first.refusals();
                ASSERT_GE(refusals.size(), 2);
                EXPECT_TRUE(refusals[refusals.size() - 2].startsWith(
                    othersState + "/tavrolin: Others can change /"))
                    << refusals.join('\n').toStdString();
                EXPECT_TRUE(
                    refusals.last().startsWith(homeState + "/tavrolin: Others can change /"))
                    << refusals.join('\n').toStdString();
                EXPECT_EQ(Entries(othersState), othersStateEntries);
                continue;
            }
            ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
            EXPECT_EQ(first.lockPath(), c.lockFolder + "/tavrolin.lock");
            struct stat info {};
            ASSERT_EQ(stat(QFile::encodeName(c.lockFolder).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
            // The user hears of every other user's folder, although a folder of theirs serves.
            EXPECT_EQ(first.othersFolders(), planted);
            SingleInstance second("tavrolin");
            EXPECT_EQ(second.tryBecomeFirst(), InstanceRole::Later);
            EXPECT_EQ(second.lockPath(), first.lockPath());
        }
        QDir(c.lockFolder).removeRecursively();
    }
    if (!notTried.isEmpty())
        GTEST_SKIP() << "for want of setup: no folder here lies on a way only this user and root "
                        "can change (root's folders are nobody's in a user namespace), so the "
                        "home's state folder cannot serve; not tried: "
                     << notTried.join(", ").toStdString();
}

// A start sends nothing to a socket that another user listens on, even in the user's own folder
// under the user's own lock; and the running copy acts on nothing another user sends.
TEST_F(OtherUsersFolders, BothEndsTalkOnlyToTheSameUser) {
    if (ranElsewhere()) return;
    // A process of the other user's.
    if (!asRoot()) GTEST_SKIP() << "a process of another user needs root";
    const QString folder = m_dir.filePath("run");
    ASSERT_TRUE(QDir().mkdir(folder));
    {
        Child listener;
        StartLockHolder(listener, folder, OtherUser);
        SingleInstance later("tavrolin", {folder});
        ASSERT_EQ(later.tryBecomeFirst(), InstanceRole::Later);
        EXPECT_EQ(later.handOver("/home/u/plans.tvl", 1000), HandOverResult::NoAnswer);
        long received = -1;
        ASSERT_TRUE(listener.read(&received, 5000));
        EXPECT_EQ(received, 0);
    }

    SingleInstance first("tavrolin", {folder});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    // The way to the socket opened for the other user, as a careless setup might leave it.
    for (const QString& path : {m_dir.path(), folder, first.serverPath()})
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0777), 0);
    int received = 0;
    QObject::connect(&first, &SingleInstance::textReceived, [&] { ++received; });
    const QByteArray path = QFile::encodeName(first.serverPath());
    Child sender;
    const QByteArray frame = EncodeHandOver("/home/u/other.tvl");
    StartChild(sender, [&](int channel) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (setgid(OtherUser) != 0 || setuid(OtherUser) != 0) _exit(2);
        // -1: not connected; 0: connected and never answered; 1: answered Ready.
        long answered = -1;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            answered = 0;
            char reply = 0;
            if (send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) == frame.size() &&
                ::read(fd, &reply, 1) == 1) {
                answered = 1;
                send(fd, "\2", 1, MSG_NOSIGNAL);
            }
        }
        Tell(channel, answered);
    });
    long answered = -1;
    WaitFor([&] { return sender.read(&answered, 10); });
    EXPECT_EQ(answered, 0);  // connected, and closed without a Ready
    // What a connection brings is handed on queued before the connection ends.
    QCoreApplication::processEvents();
    EXPECT_EQ(received, 0);
}

}  // namespace
