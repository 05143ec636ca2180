// A by-name write the named-write check must catch: settings kept in a file named by the caller.
#include <QSettings>

void PutBySettings(const QString& name) {
    QSettings settings(name, QSettings::IniFormat);
    settings.setValue(QStringLiteral("key"), 1);
}
