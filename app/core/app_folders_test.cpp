#include "app/core/app_folders.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <optional>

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
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    const UsersGroup own(true);
    const UsersGroup shared(false);
    if (!own.id() || !shared.id()) GTEST_SKIP() << NoUsersGroups;
    FreshAccount account;
    const QTemporaryDir base(PrivateWayPattern(QStringLiteral("tavrolin-state")));
    ASSERT_TRUE(base.isValid());
    ASSERT_TRUE(IsOnPrivateWay(base.path())) << FolderOthersCanChange(base.path()).toStdString();
    const QString home = account.home() + QStringLiteral(".local/state");
    struct Case {
        const char* what;
        const char* folder;  // made under the base with `mode` (and `group`), where named
        mode_t mode;
        QString state;
        bool used;
        std::optional<gid_t> group = std::nullopt;
    };
    const Case cases[] = {
        {"the user's own", "mine", 0700, base.filePath("mine/state"), true},
        {"still to be made", nullptr, 0, base.filePath("new/state"), true},
        {"open to others", "open", 0777, base.filePath("open/state"), false},
        {"sticky and open to all", "sticky", 01777, base.filePath("sticky/state"), false},
        // As a umask of 002 leaves the folders of a user with a user private group.
        {"open to the user's own group", "own", 0775, base.filePath("own/state"), true, own.id()},
        {"open to a group shared with another user", "shared", 0775, base.filePath("shared/state"),
         false, shared.id()},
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
            if (c.group) {
                ASSERT_EQ(chown(folder.constData(), uid_t(-1), *c.group), 0);
            }
            ASSERT_EQ(chmod(folder.constData(), c.mode), 0);
        }
        const ScopedEnvironmentVariable named("XDG_STATE_HOME",
                                              QFile::encodeName(c.state).toStdString());
        EXPECT_EQ(StateFolder(), c.used ? c.state : home);
    }
}

// A folder on the way that its group may write in is the user's alone only where the group is the
// user's own: the user is in it, by name or as primary group, and no other user is, either way.
// A group that lists no one, one whose entry the system lacks, one whose id a second entry lists
// another user under (the first entry alone answers a lookup by id), and a folder whose group bits
// are the mask of an ACL that lets another user in, are not.
TEST(AppFolders, AFolderItsGroupMayWriteInIsPrivateOnlyWhereTheGroupIsTheUsersAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "making groups and users takes root";
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    const QTemporaryDir base(PrivateWayPattern(QStringLiteral("tavrolin-group")));
    ASSERT_TRUE(base.isValid());
    const QString me = UserName(getuid());
    const QString other = UserName(OtherUser);
    const TestGroup listsMe({me});
    const TestGroup listsBoth({me, other});
    const TestGroup listsOther({other});
    const TestGroup listsNoOne({});
    const TestGroup primaryOfAnother({me}, true);
    const TestGroup listsMeFirst({me});
    const TestGroup listsOtherUnderTheSameId({other}, false, listsMeFirst.id());
    gid_t unknown = 4000000000u;
    while (getgrgid(unknown) != nullptr) --unknown;
    struct Case {
        const char* what;
        std::optional<gid_t> group;
        bool used;
        bool aclLetsAnotherWrite = false;  // an ACL entry besides the mode lets another user write
    };
    const Case cases[] = {
        {"listing only the user", listsMe.id(), true},
        {"listing the user and another", listsBoth.id(), false},
        {"listing only another user", listsOther.id(), false},
        {"listing no one", listsNoOne.id(), false},
        {"listing the user, and another user's primary group", primaryOfAnother.id(), false},
        {"without an entry", unknown, false},
        {"listing only the user, and another user under a second name for its id",
         listsOtherUnderTheSameId.id() ? listsMeFirst.id() : std::nullopt, false},
        {"listing only the user, with an ACL that lets another user write", listsMe.id(), false,
         true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.group) << "could not be set up";
        const QString folder = base.filePath(QString::number(++number));
        const QByteArray name = QFile::encodeName(folder);
        ASSERT_EQ(mkdir(name.constData(), 0700), 0);
        ASSERT_EQ(chown(name.constData(), uid_t(-1), *c.group), 0);
        ASSERT_EQ(chmod(name.constData(), 0775), 0);
        if (c.aclLetsAnotherWrite) {
            ASSERT_EQ(QProcess::execute("setfacl", {"-m", "u:" + other + ":rwx", folder}), 0);
        }
        EXPECT_EQ(FolderOthersCanChange(folder + "/state"), c.used ? QString() : folder);
    }
}

// The state folder in the home is held to the same rule: one that leads where another user can
// change it (a link into /tmp, which keeps state off a network home) is passed over, whoever
// made what it leads to, and where XDG_STATE_HOME is passed over too there is no state folder,
// and both are named. A link to a folder of the user's own on a private way serves, and so does
// a folder under a ~/.local open to the user's own group; a folder open to a group another user
// is in does not.
TEST(AppFolders, AHomeStateFolderThatLeadsWhereOtherUsersReachIsPassedOver) {
    if (PrivateWayBase().isEmpty()) GTEST_SKIP() << NoPrivateWay;
    if (!CanPutOthersFolders())
        GTEST_SKIP() << "for want of setup: a folder of another user's takes root, or the "
                        "plain-user run's (scripts/as_a_plain_user.sh)";
    const UsersGroup own(true);
    const UsersGroup shared(false);
    if (!own.id() || !shared.id()) GTEST_SKIP() << NoUsersGroups;
    FreshAccount account;
    const QTemporaryDir base(PrivateWayPattern(QStringLiteral("tavrolin-state")));
    ASSERT_TRUE(base.isValid());
    QTemporaryDir temporary(QStringLiteral("/tmp/tavrolin-shared-XXXXXX"));
    ASSERT_TRUE(temporary.isValid());
    const QString state = account.home() + QStringLiteral(".local/state");
    const QByteArray local = QFile::encodeName(QFileInfo(state).path());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(state).path()));
    const QString othersFolder = temporary.filePath(QStringLiteral("others"));
    struct Case {
        const char* what;
        std::function<bool()> make;  // puts the home's state folder in place
        bool used;
    };
    const Case cases[] = {
        {"a folder of the home's", [&] { return QDir().mkdir(state); }, true},
        // ~/.local as a umask of 002 leaves it where every user has a group of their own.
        {"a folder of the home's under a .local open to the user's own group",
         [&] {
             return chown(local.constData(), uid_t(-1), *own.id()) == 0 &&
                    chmod(local.constData(), 0775) == 0 && QDir().mkdir(state);
         },
         true},
        {"a link to the user's folder on a private way",
         [&] {
             return QDir().mkdir(base.filePath("kept")) &&
                    QFile::link(base.filePath("kept"), state);
         },
         true},
        {"a link into the temporary folder, to a folder not made yet",
         [&] { return QFile::link(temporary.filePath("not-yet"), state); }, false},
        {"a link to the user's own folder in the temporary folder",
         [&] {
             return QDir().mkdir(temporary.filePath("own")) &&
                    QFile::link(temporary.filePath("own"), state);
         },
         false},
        {"a folder of the home's open to a group shared with another user",
         [&] {
             const QByteArray folder = QFile::encodeName(state);
             return QDir().mkdir(state) &&
                    chown(folder.constData(), uid_t(-1), *shared.id()) == 0 &&
                    chmod(folder.constData(), 0770) == 0;
         },
         false},
        // Another user made the folder the link leads to before the user did: theirs, open to all
        // so that the user could make the program's folder in it.
        {"a link into a folder another user made",
         [&] { return PutOthersFolder(othersFolder) && QFile::link(othersFolder, state); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(state);
        QDir(state).removeRecursively();
        ASSERT_EQ(chown(local.constData(), uid_t(-1), getegid()), 0);
        ASSERT_EQ(chmod(local.constData(), 0700), 0);
        ASSERT_TRUE(c.make()) << "could not be set up";
        {
            const ScopedEnvironmentVariable unnamed("XDG_STATE_HOME", std::nullopt);
            QStringList passedOver;
            EXPECT_EQ(StateFolder(&passedOver), c.used ? state : QString());
            EXPECT_EQ(passedOver, c.used ? QStringList() : QStringList{state});
        }
        // XDG_STATE_HOME in /tmp is passed over first; one on a private way serves either way.
        const QString inTemporary = temporary.filePath(QStringLiteral("xdg"));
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
}

}  // namespace
