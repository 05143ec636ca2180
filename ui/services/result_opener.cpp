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

void HandOn(const QPointer<QWidget>& parent, const QByteArray& file) {
    if (!OpenLocalFile(file))
        Tell(parent, LookupText("ERR_OPEN_RESULT_FAILED").arg(ShownFileName(file)));
}

// The type as the user knows it ("AVI video"), with its name, which the desktop's settings use.
QString ShownType(const QString& name) {
    const QMimeType type = QMimeDatabase().mimeTypeForName(name);
    const QString comment = type.isValid() ? type.comment() : QString();
    return comment.isEmpty()
               ? VisibleText(name)
               : QStringLiteral("%1 (%2)").arg(VisibleText(comment), VisibleText(name));
}

}  // namespace

void OpenResult(QWidget* parent, const QByteArray& file) {
    const QPointer<QWidget> owner(parent);
    const QString path = QFile::decodeName(file);
    AskTheDesktop({QStringLiteral("query"), QStringLiteral("filetype"), path},
                  [owner, file](bool asked, const QString& type) {
                      if (!asked || type.isEmpty()) return HandOn(owner, file);
                      // Its parameters ("; charset=binary") are no part of the type.
                      const QString name = type.section(QLatin1Char(';'), 0, 0).trimmed();
                      AskTheDesktop({QStringLiteral("query"), QStringLiteral("default"), name},
                                    [owner, file, name](bool found, const QString& program) {
                                        if (found && program.isEmpty())
                                            return Tell(
                                                owner,
                                                LookupText("ERR_OPEN_RESULT_NOPROGRAM")
                                                    .arg(ShownFileName(file), ShownType(name)));
                                        HandOn(owner, file);
                                    });
                  });
}
