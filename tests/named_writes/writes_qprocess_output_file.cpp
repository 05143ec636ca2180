// A by-name write the named-write check must catch: a started program's output sent to a name.
#include <QProcess>

void RunIntoAName(QProcess& process, const QString& name) {
    process.setStandardOutputFile(name);
    process.start(QStringLiteral("date"), {});
}
