#include "app/core/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QString>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// Latin-1 gives each byte a character of its own and back, and the path rules below look only
// at "/" and ".": the bytes come through whatever they are.
QString AsLatin1(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

bool Exists(const QByteArray& path) {
    struct stat info {};
    return stat(path.constData(), &info) == 0;
}

}  // namespace

QByteArray AbsoluteCleanPath(const QByteArray& path, const QByteArray& currentFolder) {
    QByteArray absolute = path.startsWith('/') ? path : currentFolder + '/' + path;
    // ".." after a link leads out of the folder the link names, as the system opens it; only
    // the system can tell where, so the path up to the last ".." is its resolved folder. Taken
    // by words alone where that folder is not there (nothing would open through it anyway).
    qsizetype up = absolute.lastIndexOf("/..");
    while (up >= 0 && up + 3 < absolute.size() && absolute.at(up + 3) != '/')
        up = up > 0 ? absolute.lastIndexOf("/..", up - 1) : -1;
    if (up >= 0) {
        std::vector<char> resolved(PATH_MAX);
        if (realpath(absolute.left(up + 3).constData(), resolved.data()) != nullptr)
            absolute = QByteArray(resolved.data()) + absolute.mid(up + 3);
    }
    return QDir::cleanPath(AsLatin1(absolute)).toLatin1();
}

QByteArray FolderOfPath(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

QByteArray CurrentFolderBytes() {
    std::vector<char> buffer(PATH_MAX);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return QByteArray("/");
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

std::optional<QByteArray> NormalizeCommandLine(const QList<QByteArray>& arguments,
                                               const QByteArray& currentFolder) {
    if (arguments.isEmpty() || arguments.first().isEmpty()) return std::nullopt;
    QByteArray text = arguments.first();
    if (text.startsWith('"')) text = text.size() >= 2 ? text.mid(1, text.size() - 2) : QByteArray();
    if (text.isEmpty() || text.startsWith('*')) return text;
    return AbsoluteCleanPath(text, currentFolder);
}

bool IsAcceptableHandOverText(const QByteArray& text) {
    return text.isEmpty() || text.startsWith('*') || text.startsWith('/');
}

bool IsPathTooLong(const QByteArray& path) {
    if (path.size() >= PATH_MAX) return true;
    QByteArray folder = FolderOfPath(path);
    while (!Exists(folder) && folder != "/") folder = FolderOfPath(folder);
    long nameMax = pathconf(folder.constData(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    for (const QByteArray& name : path.split('/')) {
        if (name.size() > nameMax) return true;
    }
    return false;
}
