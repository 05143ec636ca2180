#include "app/core/waiting_layouts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cerrno>
#include <thread>

#include "app/core/app_folders_test_support.h"
#include "app/core/hand_over_frame.h"
#include "engine/core/file_failure.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"
#include "tests/support/scoped_environment.h"
#include "ui/bridge/fake_engine_api.h"

namespace {

// The layouts a copy ended by a signal leaves to the next are kept in the state folder in the
// home. Where that folder leads into /tmp (a link that keeps state off a network
// home), another user could have made what it leads to: nothing is kept or made there, the
// reason names the folder on the way that others can change, and a file of layouts put there is
// never taken, so that no one else chooses what the next copy opens.
TEST(WaitingLayouts, AreKeptAndTakenOnlyWhereNoOtherUserCanChangeTheWay) {
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    FreshAccount account;
    const ScopedEnvironmentVariable unnamed("XDG_STATE_HOME", std::nullopt);
    FakeEngineApi language;
    language.texts["ERR_FOLDER_OPENWAY"] = "Others can change %1";
    const ScopedEngineApi inWords(language);
    const QString state = account.home() + QStringLiteral(".local/state");
    const QString file = state + QStringLiteral("/tavrolin/waiting-layouts");
    const QList<QByteArray> layouts{"/home/u/a.tvl", "/home/u/b.tvl"};

    for (const QByteArray& layout : layouts) EXPECT_EQ(KeepWaitingLayout(layout), QString());
    EXPECT_EQ(WaitingLayoutsFile(), file);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(WaitingLayouts(), layouts);
    for (const QByteArray& layout : layouts) EXPECT_EQ(DropWaitingLayout(layout), QString());

    QTemporaryDir shared(QStringLiteral("/tmp/tavrolin-shared-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    ASSERT_TRUE(QDir(state).removeRecursively());
    const QString notYet = shared.filePath(QStringLiteral("not-yet"));
    ASSERT_TRUE(QFile::link(notYet, state));
    EXPECT_EQ(KeepWaitingLayout(layouts[0]), QStringLiteral("Others can change /tmp"));
    EXPECT_FALSE(QFileInfo::exists(notYet));
    EXPECT_EQ(WaitingLayoutsFile(), file);

    // Made meanwhile, with layouts in it as a copy would have left them.
    ASSERT_TRUE(QDir().mkpath(notYet + QStringLiteral("/tavrolin")));
    QFile planted(notYet + QStringLiteral("/tavrolin/waiting-layouts"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write(EncodeHandOver("/tmp/chosen-by-someone-else.tvl"));
    planted.close();
    EXPECT_TRUE(WaitingLayouts().isEmpty());
    EXPECT_EQ(DropWaitingLayout("/tmp/chosen-by-someone-else.tvl"), QString());
    EXPECT_TRUE(planted.exists());
}

// A layout is kept from the moment it arrives until its open has ended, and taken off once then:
// whatever the copy meets meanwhile (the same layout handed over again, a layout that was never
// kept), the next copy finds exactly those that had not opened, in the order they came, and no
// file once none waits. A copy that found them and ended before it opened them (killed as it
// started) leaves them all to the copy after it.
TEST(WaitingLayouts, AreKeptFromTheirArrivalUntilTheirOpenHasEnded) {
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    FreshAccount account;
    const ScopedEnvironmentVariable unnamed("XDG_STATE_HOME", std::nullopt);
    const struct {
        const char* name;
        QStringList steps;  // "+text" arrived, "-text" its open ended
        QList<QByteArray> left;
    } cases[] = {
        {"opened in turn", {"+a", "+b", "-a", "+c", "-b"}, {"c"}},
        {"handed over again while it waits", {"+a", "+b", "+a", "-a"}, {"b"}},
        {"all opened", {"+a", "+b", "-b", "-a"}, {}},
        {"never kept", {"-a", "+b", "-c"}, {"b"}},
        {"opened, then handed over again", {"+a", "-a", "+a"}, {"a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& step : c.steps) {
            const QByteArray text = "/home/u/" + step.mid(1).toUtf8() + ".tvl";
            EXPECT_EQ(step.startsWith('+') ? KeepWaitingLayout(text) : DropWaitingLayout(text),
                      QString());
        }
        EXPECT_EQ(QFileInfo::exists(WaitingLayoutsFile()), !c.left.isEmpty());
        QList<QByteArray> left;
        for (const QByteArray& name : c.left) left << "/home/u/" + name + ".tvl";
        EXPECT_EQ(WaitingLayouts(), left);
        EXPECT_EQ(WaitingLayouts(), left);
        for (const QByteArray& text : left) EXPECT_EQ(DropWaitingLayout(text), QString());
    }
}

// Records a render's failure from a thread of its own, as a render does while a layout arrives.
void RecordARendersFailure(const std::string&) {
    std::thread render([] { RecordFileFailure("/out/render.gif", ENOSPC); });
    render.join();
}

// Layouts arrive while a render runs on its thread: writing them down, or failing to, leaves the
// render its own failure, recorded before or meanwhile, and the files it put in place with less
// than their due, which its end tells.
TEST(WaitingLayouts, KeepingThemLeavesARenderItsFailureAndShortfalls) {
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    FreshAccount account;
    const ScopedEnvironmentVariable unnamed("XDG_STATE_HOME", std::nullopt);
    ClearFileFailure();
    ClearPermissionShortfalls();
    QTemporaryFile still;
    ASSERT_TRUE(still.open());
    Shortfall lacking;
    lacking.Add(ShortfallReason::BitsRefused);
    RecordPermissionShortfall(still.fileName().toStdString(), int(still.handle()), lacking);
    SetCompletionCallForTests(RecordARendersFailure);
    EXPECT_EQ(KeepWaitingLayout("/home/u/a.tvl"), QString());
    SetCompletionCallForTests(nullptr);
    // The kept list cannot be written: a folder has its name.
    ASSERT_TRUE(QFile::remove(WaitingLayoutsFile()));
    ASSERT_TRUE(QDir().mkdir(WaitingLayoutsFile()));
    EXPECT_EQ(KeepWaitingLayout("/home/u/b.tvl"), qt_error_string(EISDIR));

    const FileFailure failure = LastFileFailure();
    EXPECT_EQ(failure.path, "/out/render.gif");
    EXPECT_EQ(failure.error, ENOSPC);
    ASSERT_EQ(PermissionShortfalls().size(), 1u);
    EXPECT_EQ(PermissionShortfalls()[0].path, still.fileName().toStdString());
    ClearFileFailure();
    ClearPermissionShortfalls();
}

}  // namespace
