#include "app/core/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <atomic>
#include <climits>
#include <thread>

#include "app/core/command_line.h"

namespace {

QByteArray Frame(const char* magic, quint32 tag, quint32 length, const QByteArray& body) {
    QByteArray frame(magic, 4);
    frame.resize(12);
    qToLittleEndian<quint32>(tag, frame.data() + 4);
    qToLittleEndian<quint32>(length, frame.data() + 8);
    return frame + body;
}

TEST(HandOverFrame, RoundTripsAndRejectsMalformedFrames) {
    const QString texts[] = {QString::fromUtf8("/home/u/My Layouts/Grüße 1.tvl"),
                             QStringLiteral("*<?xml version=\"1.0\"?><ilos_tavrolin_layout/>"),
                             QString()};
    for (const QString& text : texts) {
        QString decoded = QStringLiteral("unchanged");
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
        {"wrong tag", Frame("TVL2", 1, 3, "abc"), HandOverStatus::Invalid},
        {"oversized", Frame("TVL2", 0, (4u << 20) + 1, ""), HandOverStatus::Invalid},
        {"trailing bytes", Frame("TVL2", 0, 3, "abcd"), HandOverStatus::Invalid},
        {"not utf-8", Frame("TVL2", 0, 2, "\xc3\x28"), HandOverStatus::Invalid},
        {"embedded nul", Frame("TVL2", 0, 3, QByteArray("a\0b", 3)), HandOverStatus::Invalid},
    };
    for (const Case& c : cases) {
        QString decoded = QStringLiteral("unchanged");
        EXPECT_EQ(DecodeHandOver(c.bytes, &decoded), c.status) << c.name;
        EXPECT_EQ(decoded, QStringLiteral("unchanged")) << c.name;
    }
}

TEST(CommandLine, PathsBecomeAbsoluteAgainstTheFolderAtStart) {
    struct Case {
        QStringList arguments;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"my layout.tvl"}, "/start/here/my layout.tvl"},
        {{"../up/x.tvl"}, "/start/up/x.tvl"},
        {{"/abs/y.tvl"}, "/abs/y.tvl"},
        {{"\"quoted name.tvl\""}, "/start/here/quoted name.tvl"},
        {{"\""}, QString()},
        {{"*<?xml version=\"1.0\"?>"}, "*<?xml version=\"1.0\"?>"},
        {{"\"*<?xml?>\""}, "*<?xml?>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeCommandLine(c.arguments, "/start/here"), c.text)
            << c.arguments.join(' ').toStdString();
    }
    // Normalised once at start, the path stays right after the folder changes.
    const QString saved = QDir::currentPath();
    QTemporaryDir dir;
    const auto path = NormalizeCommandLine({"a.tvl"}, QDir::currentPath());
    QDir::setCurrent(dir.path());
    EXPECT_EQ(*path, QDir(saved).absoluteFilePath("a.tvl"));
    QDir::setCurrent(saved);

    EXPECT_TRUE(IsAcceptableHandOverText(""));
    EXPECT_TRUE(IsAcceptableHandOverText("/abs/a.tvl"));
    EXPECT_TRUE(IsAcceptableHandOverText("*<xml/>"));
    EXPECT_FALSE(IsAcceptableHandOverText("relative.tvl"));
}

// A name too long for the system is refused before anything is opened, however long it is.
TEST(CommandLine, PathsLongerThanTheSystemTakesAreTooLong) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    const QString longestName(NAME_MAX, QLatin1Char('n'));
    const QString deepFolder = (QString(200, QLatin1Char('d')) + QLatin1Char('/')).repeated(19);
    struct Case {
        const char* name;
        QString path;
        bool tooLong;
    };
    const Case cases[] = {
        {"plain", folder + "a.tvl", false},
        {"longest name", folder + longestName, false},
        {"name over the limit", folder + longestName + "n", true},
        {"the limit counts bytes", folder + QString::fromUtf8("ü").repeated(NAME_MAX / 2 + 1),
         true},
        {"in folders not made yet", folder + "new/" + longestName + "n/a.tvl", true},
        {"just under PATH_MAX", "/" + deepFolder + "a.tvl", false},
        {"PATH_MAX in all", "/" + deepFolder + deepFolder, true},
        {"megabytes", "/" + QString(4 << 20, QLatin1Char('x')), true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPathTooLong(c.path), c.tooLong) << c.name;
}

// Pumps events until the condition holds or a second passed.
template <typename Condition>
bool WaitFor(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 2000) QCoreApplication::processEvents();
    return condition();
}

TEST(SingleInstance, SecondStartHandsItsTextToTheFirst) {
    QTemporaryDir dir;
    SingleInstance first("tavrolin", {dir.path()});
    ASSERT_EQ(first.tryBecomeFirst(), InstanceRole::First);
    QStringList received;
    QObject::connect(&first, &SingleInstance::textReceived,
                     [&](const QString& text) { received << text; });

    SingleInstance second("tavrolin", {dir.path()});
    EXPECT_EQ(second.tryBecomeFirst(), InstanceRole::Later);
    bool acknowledged = false;
    const QString path = QString::fromUtf8("/home/u/Grüße 2.tvl");
    std::thread later([&] { acknowledged = second.handOver(path); });
    EXPECT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
    later.join();
    EXPECT_TRUE(acknowledged);
    EXPECT_EQ(received, QStringList{path});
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
    bool handed = true;
    // The first copy runs no events until the sender has given up.
    std::thread later([&] { handed = second.handOver("/a.tvl", 300); });
    later.join();
    EXPECT_FALSE(handed);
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
    QStringList received;
    QObject::connect(&first, &SingleInstance::textReceived,
                     [&](const QString& text) { received << text; });

    ASSERT_TRUE(blocker.remove());
    SingleInstance second("tavrolin", folders);
    EXPECT_EQ(second.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_EQ(second.lockPath(), dir.filePath("private/tavrolin.lock"));
    EXPECT_FALSE(QFile::exists(dir.filePath("runtime/tavrolin.lock")));
    std::thread later([&] { second.handOver("/a.tvl"); });
    EXPECT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
    later.join();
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
        socket.write(Frame("TVL2", 0, 2, "\xc3\x28"));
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
    EXPECT_FALSE(later.handOver("/x.tvl", 400));
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST(SingleInstance, LockOfAKilledInstanceIsTakenOver) {
    QTemporaryDir dir;
    const QString lockPath = dir.filePath("tavrolin.lock");
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        lock.tryLock(0);
        _exit(0);  // dies holding the lock, as a killed instance would
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(QFile::exists(lockPath));
    SingleInstance next("tavrolin", {dir.path()});
    EXPECT_EQ(next.tryBecomeFirst(), InstanceRole::First);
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
    QStringList received;
    QObject::connect(&first, &SingleInstance::textReceived,
                     [&](const QString& text) { received << text; });
    SingleInstance second("tavrolin", folders);
    EXPECT_EQ(second.tryBecomeFirst(), InstanceRole::Later);
    EXPECT_EQ(second.lockOwner(), QCoreApplication::applicationPid());
    std::thread later([&] { second.handOver("/a.tvl"); });
    EXPECT_TRUE(WaitFor([&] { return !received.isEmpty(); }));
    later.join();

    SingleInstance alone("tavrolin", {unusable});
    EXPECT_EQ(alone.tryBecomeFirst(), InstanceRole::Alone);
    ASSERT_EQ(alone.refusals().size(), 1);
    EXPECT_TRUE(alone.refusals()[0].startsWith(unusable + ": "));
    EXPECT_TRUE(alone.refusals()[0].endsWith(qt_error_string(ENOTDIR)));
}

}  // namespace
