#include "app/core/command_line.h"

#include <QDir>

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
