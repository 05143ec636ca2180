#include "app/core/waiting_layouts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/core/app_folders_test_support.h"
#include "app/core/hand_over_frame.h"
#include "tests/support/scoped_environment.h"
#include "ui/bridge/fake_engine_api.h"

namespace {

// The layouts a copy ended by a signal leaves to the next are kept in the state folder in the
// home, and taken once. Where that folder leads into /tmp (a link that keeps state off a network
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

    EXPECT_EQ(KeepWaitingLayouts(layouts), QString());
    EXPECT_EQ(WaitingLayoutsFile(), file);
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(TakeWaitingLayouts(), layouts);
    EXPECT_TRUE(TakeWaitingLayouts().isEmpty());

    QTemporaryDir shared(QStringLiteral("/tmp/tavrolin-shared-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    ASSERT_TRUE(QDir(state).removeRecursively());
    const QString notYet = shared.filePath(QStringLiteral("not-yet"));
    ASSERT_TRUE(QFile::link(notYet, state));
    EXPECT_EQ(KeepWaitingLayouts(layouts), QStringLiteral("Others can change /tmp"));
    EXPECT_FALSE(QFileInfo::exists(notYet));
    EXPECT_EQ(WaitingLayoutsFile(), file);

    // Made meanwhile, with layouts in it as a copy would have left them.
    ASSERT_TRUE(QDir().mkpath(notYet + QStringLiteral("/tavrolin")));
    QFile planted(notYet + QStringLiteral("/tavrolin/waiting-layouts"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write(EncodeHandOver("/tmp/chosen-by-someone-else.tvl"));
    planted.close();
    EXPECT_TRUE(TakeWaitingLayouts().isEmpty());
    EXPECT_TRUE(planted.exists());
}

}  // namespace
