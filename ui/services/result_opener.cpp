#include "ui/services/result_opener.h"

#include <QFile>
#include <QMimeDatabase>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "ui/services/ui_services.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// Runs the desktop's xdg-mime with `arguments` and calls `done` with its first line of output
// once it ends, or with nothing where it could not be run or failed.
void AskTheDesktop(const QStringList& arguments,
                   std::function<void(bool asked, const QString& answer)> done) {
    auto* process = new QProcess();
    process->setProgram(QStringLiteral("xdg-mime"));
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, done](int exitCode, QProcess::ExitStatus status) {
                         const QString answer = QString::fromLocal8Bit(
                             process->readAllStandardOutput().split('\n').value(0).trimmed());
                         process->deleteLater();
                         done(status == QProcess::NormalExit && exitCode == 0, answer);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, done](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         process->deleteLater();
                         done(false, QString());
                     });
    process->start();
}

void Tell(const QPointer<QWidget>& parent, const QString& text) {
    ShowMessage(parent.data(), text, MessageKind::Warning);
}

// Hands each file on; tells of the first the desktop would not take, once.
void HandOn(const QPointer<QWidget>& parent, const QList<QByteArray>& files) {
    QByteArray refused;
    for (const QByteArray& file : files)
        if (!OpenLocalFile(file) && refused.isEmpty()) refused = file;
    if (!refused.isEmpty())
        Tell(parent, LookupText("ERR_OPEN_RESULT_FAILED").arg(ShownFileName(refused)));
}

// The type as the user knows it ("AVI video"), with its name, which the desktop's settings use.
QString ShownType(const QString& name) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(name);
    const QString comment = type.isValid() ? type.comment() : QString();
    return comment.isEmpty()
               ? VisibleText(name)
               : QStringLiteral("%1 (%2)").arg(VisibleText(comment), VisibleText(name));
}

// The first file, as shown, and how many more there are.
QString ShownFiles(const QList<QByteArray>& files) {
    const QString first = ShownFileName(files.front());
    if (files.size() == 1) return first;
    return first + LookupText("ERR_OPEN_RESULT_MORE").arg(files.size() - 1);
}

// Asks the desktop which program opens the type of the first of `files`, which share a name
// ending, and hands them on or tells that none does.
void OpenOfOneType(const QPointer<QWidget>& owner, const QList<QByteArray>& files) {
    const QString path = QFile::decodeName(files.front());
    AskTheDesktop({QStringLiteral("query"), QStringLiteral("filetype"), path},
                  [owner, files](bool asked, const QString& type) {
                      if (!asked || type.isEmpty()) return HandOn(owner, files);
                      // Its parameters ("; charset=binary") are no part of the type.
                      const QString name = type.section(QLatin1Char(';'), 0, 0).trimmed();
                      AskTheDesktop(
                          {QStringLiteral("query"), QStringLiteral("default"), name},
                          [owner, files, name](bool found, const QString& program) {
                              if (found && program.isEmpty())
                                  return Tell(owner, LookupText("ERR_OPEN_RESULT_NOPROGRAM")
                                                         .arg(ShownFiles(files), ShownType(name)));
                              HandOn(owner, files);
                          });
                  });
}

// A file's name ending, which tells its type here: what follows the last dot of its own name.
QByteArray Ending(const QByteArray& file) {
    const QByteArray name = file.mid(file.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QByteArray() : name.mid(dot).toLower();
}

}  // namespace

void OpenResults(QWidget* parent, const QList<QByteArray>& files) {
    const QPointer<QWidget> owner(parent);
    QList<QByteArray> endings;
    QList<QList<QByteArray>> groups;
    for (const QByteArray& file : files) {
        const QByteArray ending = Ending(file);
        const qsizetype at = endings.indexOf(ending);
        if (at >= 0) {
            groups[at] << file;
        } else {
            endings << ending;
            groups << QList<QByteArray>{file};
        }
    }
    for (const QList<QByteArray>& group : groups) OpenOfOneType(owner, group);
}
