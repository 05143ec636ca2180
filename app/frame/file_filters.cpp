/*
 * Rewrites a pipe-separated filter list into Qt's ";;"-separated form, one entry per pair of
 * description and patterns.
 */
#include "app/frame/file_filters.h"

#include <QStringList>

QString PipeFilterToQt(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Walks the parts two at a time; a trailing odd part and pairs with an empty side are dropped,
    // so "Pictures|*.jpg;*.png||" gives "Pictures (*.jpg *.png)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        if (description.isEmpty() || patterns.isEmpty()) continue;
        QString pattern = patterns;
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already names its patterns keeps them once.
        if (description.endsWith(QLatin1Char(')'))) {
            // "JPEG (*.jpg)" becomes "JPEG"; with no "(", lastIndexOf gives -1 and left keeps the
            // whole description.
            QString bare = description;
            bare = bare.left(bare.lastIndexOf(QLatin1Char('('))).trimmed();
            entries << QStringLiteral("%1 (%2)").arg(bare, pattern);
        } else {
            entries << QStringLiteral("%1 (%2)").arg(description, pattern);
        }
    }
    return entries.join(QStringLiteral(";;"));
}
