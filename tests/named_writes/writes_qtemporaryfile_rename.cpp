// A by-name write the named-write check must catch: a QTemporaryFile renamed over the name.
#include <QTemporaryFile>

bool PutByTemporaryRename(const QString& name) {
    QTemporaryFile file;
    return file.open() && file.write("text") == 4 && file.rename(name);
}
