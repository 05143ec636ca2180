#include "app/core/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "engine/core/open_by_name.h"
#include "ui/text/text_helpers.h"

namespace {

PrivateFolder Refused(const QString& path, int error) {
    PrivateFolder folder;
    folder.path = path;
    folder.error = error;
    return folder;
}

PrivateFolder OtherUsers(const QString& path) {
    PrivateFolder folder;
    folder.path = path;
    folder.otherUsers = true;
    return folder;
}

bool NameExists(const QString& path) {
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool OnlyTheUserOrRootChanges(const QString& folder) {
    struct stat info {};
    if (stat(QFile::encodeName(folder).constData(), &info) != 0) return false;
    return (info.st_uid == getuid() || info.st_uid == 0) &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the folders missing on the way to `path`, each the user's alone, as the folder itself
// will be: one open to the group would keep the way from being private.
void MakeMissingFolders(const QString& path) {
    const QString parent = QFileInfo(path).path();
    if (parent == path || NameExists(parent)) return;
    MakeMissingFolders(parent);
    mkdir(QFile::encodeName(parent).constData(), 0700);
}

}  // namespace

bool IsOnPrivateWay(const QString& path) {
    if (!QDir::isAbsolutePath(path)) return false;
    // What is missing below the deepest folder that exists is made by this user.
    QString existing = QDir::cleanPath(path);
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).path())
        existing = QFileInfo(existing).path();
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty()) return false;
    QString way = QStringLiteral("/");
    if (!OnlyTheUserOrRootChanges(way)) return false;
    for (const QString& name : resolved.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        way = QDir(way).filePath(name);
        if (!OnlyTheUserOrRootChanges(way)) return false;
    }
    return true;
}

QString RefusalText(const PrivateFolder& folder) {
    if (folder.otherUsers) return LookupText("ERR_FOLDER_OTHERUSER");
    return qt_error_string(folder.error);
}

PrivateFolder OpenPrivateFolder(const QString& path, bool make) {
    const QByteArray name = QFile::encodeName(path);
    if (make) {
        MakeMissingFolders(path);
        if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return Refused(path, errno);
    }
    FdHandle fd(OpenToRead(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        const int error = errno;
        // A link or a file in the folder's place: whose it is decides what the user is told.
        struct stat info {};
        if (lstat(name.constData(), &info) == 0 && info.st_uid != getuid()) return OtherUsers(path);
        return Refused(path, error);
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0) return Refused(path, errno);
    if (info.st_uid != getuid()) return OtherUsers(path);
    // The user's own folder that others may enter: closed to them before anything in it is used.
    if ((info.st_mode & 077) != 0 && fchmod(fd.get(), 0700) != 0) return Refused(path, errno);
    PrivateFolder folder;
    folder.path = path;
    folder.fd = std::move(fd);
    return folder;
}

PrivateFolder OpenFirstPrivateFolder(const QStringList& names,
                                     std::vector<PrivateFolder>* passedOver, bool makeMissing) {
    QStringList missing;
    for (const QString& name : names) {
        if (!NameExists(name)) {
            missing << name;
            continue;
        }
        PrivateFolder folder = OpenPrivateFolder(name, false);
        if (!folder.refused()) return folder;
        // Whoever put it there, a name that holds no fit folder would stop every start of the
        // user alike: they all go on to the next.
        passedOver->push_back(std::move(folder));
    }
    if (!makeMissing) return {};
    for (const QString& name : missing) {
        PrivateFolder folder = OpenPrivateFolder(name, true);
        // Made by another user since it was looked at: passed over like the others.
        if (!folder.otherUsers) return folder;
        passedOver->push_back(std::move(folder));
    }
    return {};
}

QStringList NumberedFolderNames(const QString& name, int count) {
    QStringList names{name};
    for (int number = 1; number <= count; ++number)
        names << name + QLatin1Char('-') + QString::number(number);
    return names;
}

QByteArray PathThroughFolder(const PrivateFolder& folder, const QByteArray& file) {
    if (folder.fd && access("/proc/self/fd", X_OK) == 0)
        return "/proc/self/fd/" + QByteArray::number(folder.fd.get()) + '/' + file;
    return QFile::encodeName(folder.path) + '/' + file;
}
