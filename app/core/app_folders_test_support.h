#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/private_folder.h"
#include "tests/support/scoped_environment.h"

// A folder for test folders that need a way no other user can change (IsOnPrivateWay), as the
// state folder does: the test program's own folder where it is such a folder, else the user's
// home as the system knows it (tests change HOME), so that a build tree under /tmp runs them
// too. Empty where neither is: a user without a home of their own, or a user namespace, where
// root's folders are nobody's.
inline QString PrivateWayBase() {
    QStringList candidates{QCoreApplication::applicationDirPath()};
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
        candidates << QFile::decodeName(user->pw_dir);
    for (const QString& candidate : candidates) {
        const QFileInfo folder(candidate);
        if (folder.isDir() && folder.isWritable() && IsOnPrivateWay(candidate)) return candidate;
    }
    return {};
}

// Why a test that needs a home on a private way (PrivateWayBase) cannot run here.
inline constexpr const char* NoPrivateWay =
    "for want of setup: no folder here lies on a way that only this user and root can change: "
    "the test program and the user's home lie under a folder open to others, or root's folders "
    "are nobody's in this user namespace";

// The pattern of a QTemporaryDir on a private way where the machine has one (PrivateWayBase),
// else in the temporary folder.
inline QString PrivateWayPattern(const QString& name) {
    const QString base = PrivateWayBase();
    return QDir(base.isEmpty() ? QDir::tempPath() : base)
        .filePath(QLatin1Char('.') + name + QStringLiteral("-XXXXXX"));
}

// Points HOME and the XDG folders at a fresh account for the test's lifetime: no documents and
// no pictures folder until the test makes them. The home lies on a private way where the
// machine has one, as a user's home does, so that its state folder serves.
class FreshAccount {
public:
    FreshAccount() {
        set("HOME", m_home.path());
        set("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral(".config")));
        set("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")));
        m_variables.push_back(
            std::make_unique<ScopedEnvironmentVariable>("XDG_DOCUMENTS_DIR", std::nullopt));
        m_variables.push_back(
            std::make_unique<ScopedEnvironmentVariable>("XDG_PICTURES_DIR", std::nullopt));
    }

    QString home() const { return QDir(m_home.path()).absolutePath() + QLatin1Char('/'); }

private:
    void set(const char* name, const QString& path) {
        m_variables.push_back(std::make_unique<ScopedEnvironmentVariable>(
            name, QFile::encodeName(path).toStdString()));
    }

    QTemporaryDir m_home{PrivateWayPattern(QStringLiteral("tavrolin-home"))};
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> m_variables;
};

// The user whose folders stand for another user's (nobody).
inline constexpr uid_t OtherUser = 65534;

// Puts a folder of another user's (OtherUser), open to all, at `path`, which must not exist: as
// root, one made and given to them; as a plain user, one of those the plain-user run made for the
// purpose (scripts/as_a_plain_user.sh names their folder in TAVROLIN_OTHERS_FOLDERS), moved
// there. False where neither can be had.
inline bool PutOthersFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (geteuid() == 0)
        return mkdir(name.constData(), 0700) == 0 && chmod(name.constData(), 0777) == 0 &&
               chown(name.constData(), OtherUser, OtherUser) == 0;
    const QDir made(qEnvironmentVariable("TAVROLIN_OTHERS_FOLDERS"));
    if (made.path().isEmpty() || made.path() == QLatin1String(".")) return false;
    for (const QString& folder : made.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (rename(QFile::encodeName(made.filePath(folder)).constData(), name.constData()) == 0)
            return true;
    }
    return false;
}

// Whether PutOthersFolder can put a folder of another user's here.
inline bool CanPutOthersFolders() {
    return geteuid() == 0 || !qEnvironmentVariableIsEmpty("TAVROLIN_OTHERS_FOLDERS");
}

// A group made for the test's lifetime (with groupadd, which takes root), listing `members` by
// name; with `primaryOfAnotherUser`, also the primary group of a user account made with it; with
// `sameIdAs`, a second entry for the id of that group. `id()` is empty where it could not be made.
// Both carry the tests' mark (scripts/test_account_marks.sh), so that what a test killed midway
// leaves is removed before the next run in CI.
class TestGroup {
public:
    explicit TestGroup(const QStringList& members, bool primaryOfAnotherUser = false,
                       std::optional<gid_t> sameIdAs = std::nullopt) {
        static int made = 0;
        const QString name = QStringLiteral("tavrolin-t%1-%2").arg(getpid()).arg(++made);
        QStringList arguments{"--users", members.join(','), "--password", MadeByTests, name};
        if (sameIdAs)
            arguments << "--non-unique"
                      << "--gid" << QString::number(*sameIdAs);
        if (geteuid() != 0 || !run("groupadd", arguments)) return;
        m_name = name;
        if (const group* entry = getgrnam(QFile::encodeName(name).constData()))
            m_id = entry->gr_gid;
        if (primaryOfAnotherUser &&
            run("useradd", {"--system", "--no-create-home", "--no-user-group", "--gid", name,
                            "--shell", "/usr/sbin/nologin", "--password", MadeByTests, name}))
            m_user = name;
        else if (primaryOfAnotherUser)
            m_id.reset();
    }
    ~TestGroup() {
        if (!m_user.isEmpty()) run("userdel", {m_user});
        if (!m_name.isEmpty()) run("groupdel", {m_name});
    }
    TestGroup(const TestGroup&) = delete;
    TestGroup& operator=(const TestGroup&) = delete;

    std::optional<gid_t> id() const { return m_id; }

private:
    static bool run(const char* program, const QStringList& arguments) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        tool.start(QString::fromLatin1(program), arguments);
        return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

    static constexpr const char* MadeByTests = "!made-by-tavrolin-tests";

    QString m_name;
    QString m_user;
    std::optional<gid_t> m_id;
};

// The name of the user, empty where the system knows none.
inline QString UserName(uid_t id) {
    const passwd* user = getpwuid(id);
    return user != nullptr ? QFile::decodeName(user->pw_name) : QString();
}

// Why a test that needs groups of the user's (UsersGroup) cannot run here.
inline constexpr const char* NoUsersGroups =
    "for want of setup: no group of the user's own and none it shares with another user: as root "
    "they are made for the test, and a plain user has them from scripts/as_a_plain_user.sh";

// A group the running user is in, for folders that group may write in: the user's own, with no
// one else in it, or one it shares with another user. As root, one made for the test's lifetime;
// a plain user has them from the plain-user run (scripts/as_a_plain_user.sh names them in
// TAVROLIN_OWN_GROUP and TAVROLIN_SHARED_GROUP). `id()` is empty where there is none.
class UsersGroup {
public:
    explicit UsersGroup(bool own) {
        if (geteuid() == 0) {
            QStringList members{UserName(getuid())};
            if (!own) members << UserName(OtherUser);
            m_made = std::make_unique<TestGroup>(members);
            m_id = m_made->id();
            return;
        }
        bool named = false;
        const uint id = qEnvironmentVariable(own ? "TAVROLIN_OWN_GROUP" : "TAVROLIN_SHARED_GROUP")
                            .toUInt(&named);
        if (named) m_id = gid_t(id);
    }

    std::optional<gid_t> id() const { return m_id; }

private:
    std::unique_ptr<TestGroup> m_made;
    std::optional<gid_t> m_id;
};
