#include "ui/services/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QTreeView>
#include <algorithm>

#include "ui/bridge/engine_facade.h"
#include "ui/services/file_dialog_folders.h"
#include "ui/services/picture_preview.h"
#include "ui/services/ui_services.h"
#include "ui/services/unshown_folder.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

QStringList ConvertFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (description.isEmpty() || patterns.isEmpty()) continue;
        // A description that names its patterns in brackets would show them twice.
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
        QStringList all;
        for (const QString& raw : patterns) {
            const QString pattern = raw.trimmed();
            if (pattern.isEmpty() || all.contains(pattern)) continue;
            all << pattern;
        }
        for (const QString& pattern : QStringList(all)) {
            const QString upper = pattern.toUpper();
            if (!all.contains(upper)) all << upper;
        }
        entries << QStringLiteral("%1 (%2)").arg(description, all.join(QLatin1Char(' ')));
    }
    return entries;
}

namespace {

// Once a folder is read, every column of the detail view becomes as wide as its texts, the
// names and the file types the desktop gives (which can be long) included.
void FitColumnsWhenRead(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = dialog.findChild<QFileSystemModel*>();
    if (view == nullptr || files == nullptr) return;
    QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
        for (int column = 0; column < view->header()->count(); ++column)
            view->resizeColumnToContents(column);
    });
}

// The places beside the listing as wide as their longest name (a home folder's, say), up to a
// third of the least width.
void FitPlaces(QFileDialog& dialog) {
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (places == nullptr) return;
    const int names = places->sizeHintForColumn(0) + 2 * places->frameWidth();
    places->setMinimumWidth(std::min(names, kFileDialogMinWidth / 3));
}

}  // namespace

void PrepareFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    FitColumnsWhenRead(dialog);
    FitPlaces(dialog);
    dialog.setMinimumSize(kFileDialogMinWidth, kFileDialogMinHeight);
    dialog.resize(dialog.size().expandedTo(QSize(kFileDialogMinWidth, kFileDialogMinHeight)));
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Callers name the dialog after the command that opened it, a menu text.
    dialog.setWindowTitle(PlainTitle(request.caption));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.save || !request.overwritePrompt);
    dialog.setOption(QFileDialog::ReadOnly, false);
    const QStringList filters = ConvertFileFilter(request.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    dialog.setDirectory(TheFileDialogFolders().startFolder(KindOf(request)));
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    dialog.setViewMode(request.thumbnails ? QFileDialog::List : QFileDialog::Detail);
    if (request.thumbnails) AttachPicturePreview(dialog);
    PrepareFileDialog(dialog);
}

QString ProgramFileDialog::chosenPath() const {
    if (!m_wholeName.isEmpty()) return m_wholeName;
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

void ProgramFileDialog::standInForUnshownFolder(const QString& start) {
    if (acceptMode() != QFileDialog::AcceptSave || !StartsInUnshownCurrentFolder(start)) return;
    ShowUnshownFolderNote(*this, start);
    m_standsInUnshownFolder = true;
}

bool ProgramFileDialog::atTopLevel() const {
    const auto* files = findChild<QFileSystemModel*>();
    return files != nullptr && files->rootPath().isEmpty();
}

void ProgramFileDialog::accept() {
    m_wholeName.clear();
    m_plan.reset();
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString text = edit != nullptr ? edit->text() : QString();
    if (m_standsInUnshownFolder && atTopLevel() && !NameInCurrentFolder(text).isEmpty()) {
        takeWholeName(NameInCurrentFolder(text));
        return;
    }
    const bool single =
        fileMode() == QFileDialog::ExistingFile || fileMode() == QFileDialog::AnyFile;
    if (!single || !text.contains(QLatin1Char('"'))) {
        // The program asks itself, never Qt, from the one look at the path that the write is
        // then held to: Qt's question would look again, and name only the name. A folder is
        // entered, as Qt does.
        const QStringList files = selectedFiles();
        const bool asks = single && acceptMode() == QFileDialog::AcceptSave &&
                          !testOption(QFileDialog::DontConfirmOverwrite) && !files.isEmpty() &&
                          !QFileInfo(files.front()).isDir();
        if (!asks) {
            QFileDialog::accept();
            return;
        }
        if (!agreesToWrite(files.front())) return;
        setOption(QFileDialog::DontConfirmOverwrite, true);
        QFileDialog::accept();
        setOption(QFileDialog::DontConfirmOverwrite, false);
        return;
    }
    const QString path = QDir(directory()).absoluteFilePath(text);
    const QFileInfo info(path);
    // One name in quotes is Qt's own form of a single name; so is a list of names that do
    // not exist as one file.
    const bool quotedName = text.size() > 1 && text.startsWith(QLatin1Char('"')) &&
                            text.endsWith(QLatin1Char('"')) && text.count(QLatin1Char('"')) == 2;
    if (info.isDir() || (quotedName && !info.exists()) ||
        (acceptMode() == QFileDialog::AcceptOpen && !info.isFile())) {
        QFileDialog::accept();
        return;
    }
    takeWholeName(path);
}

void ProgramFileDialog::takeWholeName(const QString& path) {
    // A folder is never replaced: the save or render refuses it.
    if (acceptMode() == QFileDialog::AcceptSave && !QFileInfo(path).isDir() &&
        !testOption(QFileDialog::DontConfirmOverwrite) && !agreesToWrite(path))
        return;
    m_wholeName = path;
    QDialog::accept();
}

bool ProgramFileDialog::agreesToWrite(const QString& path) {
    PlannedFile plan = TheEngine().PlanFileWrite(QFile::encodeName(path).constData());
    // A name the write refuses (a link another user owns, a FIFO) replaces nothing: the save or
    // render that follows says why.
    if (plan.found && !AgreesToReplaceFile(this, plan)) return false;
    m_plan = std::move(plan);
    return true;
}

std::optional<PlannedFile> ProgramFileDialog::askedPlan() const {
    const QString chosen = chosenPath();
    if (!m_plan || chosen.isEmpty() || QFile::encodeName(chosen).toStdString() != m_plan->path)
        return std::nullopt;
    return m_plan;
}

bool AgreesToReplaceFile(QWidget* owner, const PlannedFile& plan) {
    const QString question = LookupText("Q_RENDER_OVERWRITE1") + ShownPlannedFile(plan) +
                             LookupText("Q_RENDER_OVERWRITE2");
    return ShowMessage(owner, question, MessageKind::Question, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

std::optional<PlannedFile> AgreedPlan(QWidget* owner, PlannedFile now,
                                      const std::optional<PlannedFile>& asked) {
    if (now.refused || !now.found || (asked && IsSameLook(*asked, now))) return now;
    if (!AgreesToReplaceFile(owner, now)) return std::nullopt;
    return now;
}
