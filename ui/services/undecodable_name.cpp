/*
 * Walks a byte path one name at a time until a name no longer exists, then searches the folder
 * reached so far for an entry that is not text but decodes to that name. IsTextName is the
 * round-trip test both steps rely on, and LocalFilePath gives a file address's raw bytes so such
 * names reach the disk unchanged.
 */
#include "ui/services/undecodable_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QFile>
#include <QUrl>
#include <memory>

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The name in the folder that is shown as `shown` but is not text; empty when there is none.
QString UndecodableNameIn(const QByteArray& folder, const QString& shown) {
    // An empty folder means a relative path whose first name was already missing, so the current
    // folder is searched.
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.isEmpty() ? "." : folder.constData()));
    if (!dir) return {};
    while (const dirent* entry = readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (!IsTextName(name) && QFile::decodeName(name) == shown) return shown;
    }
    return {};
}

}  // namespace

QString UndecodableNameOnPath(const QByteArray& path) {
    QByteArray reached = path.startsWith('/') ? QByteArray("/") : QByteArray();
    for (const QByteArray& name : path.split('/')) {
        if (name.isEmpty()) continue;
        const QByteArray next = reached + name;
        struct stat info {};
        // lstat rather than stat, so a link that points nowhere still counts as reached.
        if (lstat(next.constData(), &info) != 0)
            return UndecodableNameIn(reached, QFile::decodeName(name));
        reached = next + '/';
    }
    return {};
}

bool IsTextName(const QByteArray& name) {
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

QByteArray LocalFilePath(const QUrl& url) {
    if (!url.isLocalFile()) return {};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}
