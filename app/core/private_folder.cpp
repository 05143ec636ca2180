#include "app/core/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <map>

#include "app/core/users_own_group.h"
#include "engine/core/open_by_name.h"
#include "ui/text/shown_file_name.h"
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

// Whether the group bits of the name are those of its own group alone: with an ACL beyond the
// mode they are its mask, which other users' and groups' entries may write through.
bool GroupBitsAreTheGroups(const QByteArray& name) {
    if (lgetxattr(name.constData(), "system.posix_acl_access", nullptr, 0) >= 0) return false;
    return errno == ENODATA || errno == ENOTSUP;
}

// Whether no other user can change what lies in the folder (or at the name): it is the user's or
// root's, others may not write in it, and its group may only where the group is the user's own
// (IsUsersOwnGroup), as the folders a umask of 002 makes under user private groups are.
// `ownGroups` keeps the answers for the groups looked up already.
bool OnlyTheUserOrRootChanges(const QString& path, const struct stat& info,
                              std::map<gid_t, bool>* ownGroups) {
    if ((info.st_uid != getuid() && info.st_uid != 0) || (info.st_mode & S_IWOTH) != 0)
        return false;
    if ((info.st_mode & S_IWGRP) == 0) return true;
    auto known = ownGroups->find(info.st_gid);
    if (known == ownGroups->end())
        known = ownGroups->emplace(info.st_gid, IsUsersOwnGroup(info.st_gid, getuid())).first;
    return known->second && GroupBitsAreTheGroups(QFile::encodeName(path));
}

// What a link says, or nothing when it cannot be read.
QString LinkTarget(const QString& link) {
    QByteArray target(PATH_MAX, '\0');
    const ssize_t got =
        readlink(QFile::encodeName(link).constData(), target.data(), size_t(target.size()));
    if (got <= 0 || got >= target.size()) return {};
    target.truncate(got);
    return QFile::decodeName(target);
}

// As many links as the system follows on one path before it gives up (ELOOP).
constexpr int MaxLinks = 40;

// Makes the folders missing on the way to `path`, each the user's alone, as the folder itself
// will be: one open to the group would keep the way from being private.
void MakeMissingFolders(const QString& path) {
    const QString parent = QFileInfo(path).path();
    if (parent == path || NameExists(parent)) return;
    MakeMissingFolders(parent);
    mkdir(QFile::encodeName(parent).constData(), 0700);
}

}  // namespace

QString FolderOthersCanChange(const QString& path) {
    if (!QDir::isAbsolutePath(path)) return path;
    // Name by name, as the system walks the path: a link's target takes the link's place, and
    // ".." leaves the folder the way has reached, not the one the path spelt.
    QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString way = QStringLiteral("/");
    std::map<gid_t, bool> ownGroups;
    struct stat info {};
    if (lstat("/", &info) != 0 || !OnlyTheUserOrRootChanges(way, info, &ownGroups)) return way;
    int links = 0;
    while (!names.isEmpty()) {
        const QString name = names.takeFirst();
        if (name == QLatin1String(".")) continue;
        if (name == QLatin1String("..")) {
            way = QFileInfo(way).path();
            continue;
        }
        const QString next = QDir(way).filePath(name);
        if (lstat(QFile::encodeName(next).constData(), &info) != 0)
            return errno == ENOENT ? QString() : next;
        if (S_ISLNK(info.st_mode)) {
            // The link itself changes only with the folder it lies in, which is the user's.
            const QString target = LinkTarget(next);
            if (target.isEmpty() || ++links > MaxLinks) return next;
            names = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + names;
            if (QDir::isAbsolutePath(target)) way = QStringLiteral("/");
            continue;
        }
        if (!OnlyTheUserOrRootChanges(next, info, &ownGroups)) return next;
        way = next;
    }
    return {};
}

bool IsOnPrivateWay(const QString& path) {
    return FolderOthersCanChange(path).isEmpty();
}

PrivateFolder OnOpenWay(const QString& path) {
    PrivateFolder folder;
    folder.path = path;
    folder.openWay = FolderOthersCanChange(path);
    // Where the way has become private since it was judged, it is still not used this time.
    if (folder.openWay.isEmpty()) folder.openWay = path;
    return folder;
}

QString RefusalText(const PrivateFolder& folder) {
    if (folder.otherUsers) return LookupText("ERR_FOLDER_OTHERUSER");
    if (!folder.openWay.isEmpty())
        return LookupText("ERR_FOLDER_OPENWAY").arg(ShownFileName(folder.openWay));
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
