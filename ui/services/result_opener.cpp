#include "ui/services/result_opener.h"

#include <QFile>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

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

// How long the desktop's launchers are waited for. One that opens nothing says so as soon as it
// has looked up the type; one that runs the viewer itself (xdg-open outside a desktop session)
// ends only when the viewer is closed.
constexpr int LauncherAnswerMs = 5000;

// The answers still awaited for one render's results, and who waits for them.
struct Hearing {
    int launching = 0;
    int telling = 0;
    bool waitedLongEnough = false;
    std::function<void()> heard;

    void check() {
        if (!heard || telling > 0 || (launching > 0 && !waitedLongEnough)) return;
        const std::function<void()> done = std::move(heard);
        heard = nullptr;
        done();
    }
};

// Hands on the files of one name ending; the first refusal among them is told, for all.
void OpenOfOneType(const QPointer<QWidget>& owner, const QList<QByteArray>& files,
                   const std::shared_ptr<Hearing>& hearing) {
    const auto told = std::make_shared<bool>(false);
    const auto ended = [owner, files, told, hearing](std::optional<DesktopRefusal> refusal) {
        --hearing->launching;
        if (refusal && !*told) {
            *told = true;
            ++hearing->telling;
            // Shown once the launcher's end has been handled, not inside it.
            QTimer::singleShot(0, [owner, files, refusal = *refusal, hearing] {
                ShowMessage(owner.data(), RefusalText(refusal, files), MessageKind::Warning);
                --hearing->telling;
                hearing->check();
            });
        }
        hearing->check();
    };
    for (const QByteArray& file : files) {
        ++hearing->launching;
        if (!OpenLocalFile(file, ended)) --hearing->launching;
    }
}

}  // namespace

void OpenResults(QWidget* parent, const QList<QByteArray>& files, std::function<void()> heard) {
    const QPointer<QWidget> owner(parent);
    const auto hearing = std::make_shared<Hearing>();
    hearing->heard = std::move(heard);
    // Held while the files are handed over, so that a launcher ending at once is not taken for
    // the last.
    ++hearing->launching;
    for (const QList<QByteArray>& group : GroupedByEnding(files))
        OpenOfOneType(owner, group, hearing);
    --hearing->launching;
    if (hearing->heard && hearing->launching > 0) {
        QTimer::singleShot(LauncherAnswerMs, [hearing] {
            hearing->waitedLongEnough = true;
            hearing->check();
        });
    }
    hearing->check();
}
