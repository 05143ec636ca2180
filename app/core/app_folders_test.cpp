#include "app/core/app_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/core/app_folders_test_support.h"
#include "app/core/private_folder.h"
#include "tests/support/scoped_environment.h"

namespace {

TEST(AppFolders, DocumentsFallBackToTheHomeFolderNeverTheProgramsFolder) {
    FreshAccount account;
    const AppFolders fresh = FindAppFolders(QStringLiteral("Co"), QStringLiteral("App"));
    EXPECT_EQ(fresh.documents, account.home());
    EXPECT_NE(fresh.documents, fresh.program);
    ASSERT_TRUE(QDir(account.home()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(FindAppFolders(QStringLiteral("Co"), QStringLiteral("App")).documents,
              account.home() + QStringLiteral("Documents/"));
}

// Picture dialogs first start among the user's pictures; an account without a pictures folder
// starts them with the documents.
TEST(AppFolders, PicturesFallBackToTheDocuments) {
    FreshAccount account;
    EXPECT_EQ(FindAppFolders(QStringLiteral("Co"), QStringLiteral("App")).pictures, account.home());
    ASSERT_TRUE(QDir(account.home()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(FindAppFolders(QStringLiteral("Co"), QStringLiteral("App")).pictures,
              account.home() + QStringLiteral("Documents/"));
    ASSERT_TRUE(QDir(account.home()).mkdir(QStringLiteral("Pictures")));
    EXPECT_EQ(FindAppFolders(QStringLiteral("Co"), QStringLiteral("App")).pictures,
              account.home() + QStringLiteral("Pictures/"));
}

TEST(AppFolders, InsideFolderFollowsLinksAndStopsAtTheFolder) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("data/Samples"));
    QDir(root.path()).mkpath(QStringLiteral("database"));
    for (const char* name : {"data/Samples/a.tvl", "database/b.tvl", "c.tvl"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("data/Samples/a.tvl")),
                            root.filePath(QStringLiteral("link.tvl"))));
    const QString data = root.filePath(QStringLiteral("data"));
    struct Case {
        const char* file;
        bool inside;
    };
    const Case cases[] = {{"data/Samples/a.tvl", true},
                          {"data/Samples/../Samples/a.tvl", true},
                          {"link.tvl", true},
                          {"database/b.tvl", false},
                          {"c.tvl", false},
                          {"data/missing.tvl", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsInsideFolder(data, root.filePath(QString::fromLatin1(c.file))), c.inside)
            << c.file;
    EXPECT_FALSE(IsInsideFolder(QString(), root.filePath(QStringLiteral("c.tvl"))));
}

// XDG_STATE_HOME is the state folder only where no other user can change the way to it, the
// folders still to be made included; elsewhere the state folder is the one in the home. (Another
// user's folder on the way is tried where a test can be that user.)
TEST(AppFolders, StateFolderIsXdgStateHomeOnlyWhereNoOtherUserCanChangeTheWay) {
    FreshAccount account;
    // The test program's folder stands for a way no other user can change, when it is one.
    QTemporaryDir base(QCoreApplication::applicationDirPath() + QStringLiteral("/state-XXXXXX"));
    ASSERT_TRUE(base.isValid());
    if (!IsOnPrivateWay(base.path()))
        GTEST_SKIP() << "other users can change the way to " << base.path().toStdString();
    const QString home = account.home() + QStringLiteral(".local/state");
    struct Case {
        const char* what;
        const char* folder;  // made under the base with `mode`, where named
        mode_t mode;
        QString state;
        bool used;
    };
    const Case cases[] = {
        {"the user's own", "mine", 0700, base.filePath("mine/state"), true},
        {"still to be made", nullptr, 0, base.filePath("new/state"), true},
        {"open to others", "open", 0777, base.filePath("open/state"), false},
        {"sticky and open to all", "sticky", 01777, base.filePath("sticky/state"), false},
        {"open to the group", "group", 0770, base.filePath("group/state"), false},
        {"under a link to /tmp", nullptr, 0, base.filePath("temporary/state"), false},
        {"in /tmp", nullptr, 0, "/tmp/state", false},
        {"not absolute", nullptr, 0, "relative/state", false},
    };
    ASSERT_TRUE(QFile::link(QStringLiteral("/tmp"), base.filePath("temporary")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder != nullptr) {
            const QByteArray folder = QFile::encodeName(base.filePath(c.folder));
            ASSERT_EQ(mkdir(folder.constData(), 0700), 0);
            ASSERT_EQ(chmod(folder.constData(), c.mode), 0);
        }
        const ScopedEnvironmentVariable named("XDG_STATE_HOME",
                                              QFile::encodeName(c.state).toStdString());
        EXPECT_EQ(StateFolder(), c.used ? c.state : home);
    }
}

}  // namespace
