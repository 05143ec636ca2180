#include "app/core/command_line.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>

std::optional<QString> NormalizeCommandLine(const QStringList& arguments,
                                            const QString& currentFolder) {
    if (arguments.isEmpty() || arguments.first().isEmpty()) return std::nullopt;
    QString text = arguments.first();
    if (text.startsWith(QLatin1Char('"')))
        text = text.size() >= 2 ? text.mid(1, text.size() - 2) : QString();
    if (text.isEmpty() || text.startsWith(QLatin1Char('*'))) return text;
    return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(text));
}

bool IsAcceptableHandOverText(const QString& text) {
    return text.isEmpty() || text.startsWith(QLatin1Char('*')) || QDir::isAbsolutePath(text);
}

bool IsPathTooLong(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= PATH_MAX) return true;
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(folder) && !QDir(folder).isRoot())
        folder = QFileInfo(folder).absolutePath();
    long nameMax = pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    for (const QByteArray& name : bytes.split('/')) {
        if (name.size() > nameMax) return true;
    }
    return false;
}
