// A by-name write the named-write check must catch: QFile::link, which makes a name that leads
// elsewhere.
#include <QFile>

bool PointByQFileLink(const QString& target, const QString& name) {
    return QFile::link(target, name);
}
