#include "app/core/app_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "app/core/app_folders_test_support.h"
#include "app/core/private_folder.h"
#include "tests/support/scoped_environment.h"

namespace {

// A user that is not this one, for the folders of another user.
constexpr uid_t OtherUser = 65534;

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
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    FreshAccount account;
    const QTemporaryDir base(PrivateWayPattern(QStringLiteral("tavrolin-state")));
    ASSERT_TRUE(base.isValid());
    ASSERT_TRUE(IsOnPrivateWay(base.path())) << FolderOthersCanChange(base.path()).toStdString();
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

// The state folder in the home is held to the same rule: one that leads where another user can
// change it (a link into /tmp, which keeps state off a network home) is passed over, whoever
// made what it leads to, and where XDG_STATE_HOME is passed over too there is no state folder,
// and both are named. A link to a folder of the user's own on a private way serves.
TEST(AppFolders, AHomeStateFolderThatLeadsWhereOtherUsersReachIsPassedOver) {
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    FreshAccount account;
    const QTemporaryDir base(PrivateWayPattern(QStringLiteral("tavrolin-state")));
    ASSERT_TRUE(base.isValid());
    QTemporaryDir shared(QStringLiteral("/tmp/tavrolin-shared-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    const QString state = account.home() + QStringLiteral(".local/state");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(state).path()));
    const QString othersFolder = shared.filePath(QStringLiteral("others"));
    struct Case {
        const char* what;
        std::function<bool()> make;  // puts the home's state folder in place
        bool used;
        bool needsRoot = false;  // only root can give a folder to another user
    };
    const Case cases[] = {
        {"a folder of the home's", [&] { return QDir().mkdir(state); }, true},
        {"a link to the user's folder on a private way",
         [&] {
             return QDir().mkdir(base.filePath("kept")) &&
                    QFile::link(base.filePath("kept"), state);
         },
         true},
        {"a link into the temporary folder, to a folder not made yet",
         [&] { return QFile::link(shared.filePath("not-yet"), state); }, false},
        {"a link to the user's own folder in the temporary folder",
         [&] {
             return QDir().mkdir(shared.filePath("own")) &&
                    QFile::link(shared.filePath("own"), state);
         },
         false},
        {"a folder of the home's open to the group",
         [&] {
             return QDir().mkdir(state) && chmod(QFile::encodeName(state).constData(), 0770) == 0;
         },
         false},
        // Another user made the folder the link leads to before the user did: theirs, open to all
        // so that the user could make the program's folder in it.
        {"a link into a folder another user made",
         [&] {
             const QByteArray folder = QFile::encodeName(othersFolder);
             return QDir().mkdir(othersFolder) && chmod(folder.constData(), 0777) == 0 &&
                    chown(folder.constData(), OtherUser, OtherUser) == 0 &&
                    QFile::link(othersFolder, state);
         },
         false, true},
    };
    QStringList notSetUp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(state);
        QDir(state).removeRecursively();
        if (c.needsRoot && geteuid() != 0) {
            notSetUp << QString::fromLatin1(c.what);
            continue;
        }
        ASSERT_TRUE(c.make()) << "could not be set up";
        {
            const ScopedEnvironmentVariable unnamed("XDG_STATE_HOME", std::nullopt);
            QStringList passedOver;
            EXPECT_EQ(StateFolder(&passedOver), c.used ? state : QString());
            EXPECT_EQ(passedOver, c.used ? QStringList() : QStringList{state});
        }
        // XDG_STATE_HOME in /tmp is passed over first; one on a private way serves either way.
        const QString inTemporary = shared.filePath(QStringLiteral("xdg"));
        const ScopedEnvironmentVariable temporary("XDG_STATE_HOME",
                                                  QFile::encodeName(inTemporary).toStdString());
        QStringList passedOver;
        EXPECT_EQ(StateFolder(&passedOver), c.used ? state : QString());
        const QStringList both{inTemporary, state};
        EXPECT_EQ(passedOver, c.used ? QStringList{inTemporary} : both);
        const QString named = base.filePath(QStringLiteral("named"));
        const ScopedEnvironmentVariable privateWay("XDG_STATE_HOME",
                                                   QFile::encodeName(named).toStdString());
        EXPECT_EQ(StateFolder(), named);
    }
    if (!notSetUp.isEmpty())
        GTEST_SKIP() << "a folder of another user's needs root; not tried: "
                     << notSetUp.join(QStringLiteral(", ")).toStdString();
}

}  // namespace
