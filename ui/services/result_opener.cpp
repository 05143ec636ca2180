#include "ui/services/result_opener.h"

#include <QFile>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "ui/services/ui_services.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// A file's name ending, which tells its type here: what follows the last dot of its own name.
QByteArray Ending(const QByteArray& file) {
    const QByteArray name = file.mid(file.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QByteArray() : name.mid(dot).toLower();
}

// The files of one name ending, in the order written.
QList<QList<QByteArray>> GroupedByEnding(const QList<QByteArray>& files) {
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
    return groups;
}

// The type as the user knows it ("AVI video"), with its name, which the desktop's settings use;
// guessed from the name ending, as the desktop guesses it, falling back on the content.
QString ShownType(const QByteArray& file) {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QFile::decodeName(file));
    const QString comment = type.comment();
    return comment.isEmpty()
               ? VisibleText(type.name())
               : QStringLiteral("%1 (%2)").arg(VisibleText(comment), VisibleText(type.name()));
}

// The first file, as shown, and how many more there are.
QString ShownFiles(const QList<QByteArray>& files) {
    const QString first = ShownFileName(files.front());
    if (files.size() == 1) return first;
    return first + LookupText("ERR_OPEN_RESULT_MORE").arg(files.size() - 1);
}

QString RefusalText(DesktopRefusal refusal, const QList<QByteArray>& files) {
    if (refusal == DesktopRefusal::NoProgram)
        return LookupText("ERR_OPEN_RESULT_NOPROGRAM")
            .arg(ShownFiles(files), ShownType(files.front()));
    return LookupText("ERR_OPEN_RESULT_FAILED").arg(ShownFiles(files));
}

// Hands on the files of one name ending; the first refusal among them is told, for all.
void OpenOfOneType(const QPointer<QWidget>& owner, const QList<QByteArray>& files) {
    const auto told = std::make_shared<bool>(false);
    const auto tell = [owner, files, told](DesktopRefusal refusal) {
        if (*told) return;
        *told = true;
        // Shown once the launcher's end has been handled, not inside it.
        QTimer::singleShot(0, [owner, files, refusal] {
            ShowMessage(owner.data(), RefusalText(refusal, files), MessageKind::Warning);
        });
    };
    for (const QByteArray& file : files) OpenLocalFile(file, tell);
}

}  // namespace

void OpenResults(QWidget* parent, const QList<QByteArray>& files) {
    const QPointer<QWidget> owner(parent);
    for (const QList<QByteArray>& group : GroupedByEnding(files)) OpenOfOneType(owner, group);
}
