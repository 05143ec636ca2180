#pragma once

#include <pwd.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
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
    "no folder here lies on a way that only this user and root can change: the test program "
    "and the user's home lie under a folder open to others, or root's folders are nobody's in "
    "this user namespace";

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
