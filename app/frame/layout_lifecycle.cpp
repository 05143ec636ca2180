// The life of a layout as the main frame sees it: the busy guard, new, open, close, save,
// save as, revert, file drops and picture loading.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <utility>

#include "app/commands/command_router.h"
#include "app/core/app_folders.h"
#include "app/core/command_line.h"
#include "app/frame/command_bar_host.h"
#include "app/frame/file_filters.h"
#include "app/frame/layout_guard.h"
#include "app/frame/main_frame.h"
#include "app/render/render_output.h"
#include "app/workspace/window_rules.h"
#include "engine/core/engine_result.h"
#include "engine/model/morph_type.h"
#include "engine/model/output_settings.h"
#include "ui/bridge/engine_callback_bridge.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/services/file_dialog.h"
#include "ui/services/file_dialog_folders.h"
#include "ui/services/ui_services.h"
#include "ui/services/undecodable_name.h"
#include "ui/services/wait_cursor.h"
#include "ui/text/file_failure_text.h"
#include "ui/text/permission_shortfall_text.h"
#include "ui/text/picture_messages.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// The newest layout version this program understands.
constexpr float ProgramVersion = 3.16f;
constexpr int MaxDroppedPathChars = 260;
constexpr int MaxNumberedName = 999;

QString LayoutFilter() {
    return PipeFilterToQt(LookupText("OPEN_LAYOUT_FILES") + QStringLiteral(" (*.tvl)|*.tvl|") +
                          LookupText("OPEN_ALL_FILES") + QStringLiteral(" (*.*)|*.*||"));
}

// The first local file a drag offers, as the system names it, or nothing.
QByteArray DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) return {};
    const QByteArray path = LocalFilePath(urls.first());
    return QFile::decodeName(path).size() <= MaxDroppedPathChars ? path : QByteArray();
}

// The folder an untitled layout is first offered for saving: the current one, unless that lies
// in the program's own data (the start-up wizard shows the samples from there), then the
// user's documents.
QString UntitledSaveFolder(const QString& documents) {
    const QString data = FindDataFolder();
    const QString current = QDir::current().canonicalPath() + QLatin1Char('/');
    return !data.isEmpty() && current.startsWith(data) ? documents : QDir::currentPath();
}

// A save or revert that failed: which file, why, and what became of it (`writtenKey`, where
// given, for a file that was written and took its name before the failure, replacing the older).
void ShowFileFailure(QWidget* owner, int code, const char* keptKey,
                     const char* writtenKey = nullptr) {
    const char* key = writtenKey != nullptr && FileFailureAfterItsName() ? writtenKey : keptKey;
    ShowMessage(owner, FileFailureText(code) + QStringLiteral("\n\n") + LookupText(key),
                MessageKind::Error);
}

// Another program (or another copy of this one) changed the layout's file since this copy
// read or wrote it: replacing it loses that version, so only the user's Yes replaces it. The file
// is named as the look that the save is held to found it, where a link on the way leads
// (another user may have put one in place of the folder).
bool AgreesToReplaceChangedLayout(QWidget* owner, const PlannedFile& plan) {
    const QString text =
        LookupText("Q_LAYOUT_CHANGED1") + ShownPlannedFile(plan) + LookupText("Q_LAYOUT_CHANGED2");
    return ShowMessage(owner, text, MessageKind::Question, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

// A name beside the file that no file has yet: "name (2).tvl", "name (3).tvl" and on; the
// folder when even the last of them is taken.
QString UnusedNameBeside(const QString& path) {
    const QFileInfo file(path);
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    for (int number = 2; number <= MaxNumberedName; ++number) {
        const QString name = QStringLiteral("%1 (%2)%3")
                                 .arg(file.completeBaseName(), QString::number(number), suffix);
        if (!QFileInfo::exists(file.dir().filePath(name))) return file.dir().filePath(name);
    }
    return file.absolutePath();
}

// Picture, output and layout dialogs all start in this folder from now on, wherever each kind
// was left before: the user's work has moved there.
void StartFileDialogsIn(const QByteArray& folder) {
    if (chdir(folder.constData()) != 0) return;
    TheFileDialogFolders().forget();
}

}  // namespace

void MainFrame::showEngineError(int code) {
    // A layout file that failed is named, with the system's reason when it gave one.
    ShowMessage(this, FileFailureText(code),
                code > 0 ? MessageKind::Error : MessageKind::Information);
}

bool MainFrame::sendCommand(int id) {
    auto* host =
        findChild<CommandBarHost*>(QStringLiteral("CommandBarHost"), Qt::FindDirectChildrenOnly);
    return host != nullptr && host->router().execute(id);
}

bool MainFrame::acquireLayout(QWidget* caller, const QString& opening) {
    if (!m_layoutBusy.tryTake(caller)) return false;
    if (isMinimized()) showNormal();
    if (!TheEngine().IsLayoutOpen()) return true;
    if (closeLayout(true, opening)) return true;
    m_layoutBusy.release();
    return false;
}

void MainFrame::openLayoutFile(const QString& path) {
    openLayoutFile(QFile::encodeName(path));
}

void MainFrame::openLayoutFile(const QByteArray& path) {
    // The program's own layouts (the samples) are not the user's to overwrite: they open as
    // untitled copies, and the file dialogs start in the user's folder instead.
    const bool sample = IsInsideFolder(FindDataFolder(), QFile::decodeName(path));
    int result = 0;
    {
        WaitCursor wait;
        const PictureWarningScope oneWarningPerPicture;
        result = sample ? TheEngine().OpenLayoutCopy(path.constData())
                        : TheEngine().OpenLayout(path.constData());
    }
    if (!acceptLoadResult(result)) return;
    if (sample) {
        StartFileDialogsIn(QFile::encodeName(m_folders.documents));
        TheFileDialogFolders().startPicturesIn(m_folders.pictures);
    } else {
        // Picture paths and file dialogs start from the layout's folder.
        const QByteArray absolute = AbsoluteCleanPath(path, CurrentFolderBytes());
        StartFileDialogsIn(FolderOfPath(absolute));
        m_recentFiles.add(absolute);
        onRecentFilesChanged();
    }
    onLayoutOpened();
}

void MainFrame::openLayoutText(const QString& xml, const QStringList& warnedPictures) {
    int result = 0;
    {
        WaitCursor wait;
        const PictureWarningScope oneWarningPerPicture(warnedPictures);
        result = TheEngine().OpenLayoutFromText(xml.toUtf8().constData());
    }
    if (!acceptLoadResult(result)) return;
    onLayoutOpened();
}

bool MainFrame::acceptLoadResult(int result) {
    if (result != EngineResult::Ok) showEngineError(result);
    if (result > 0) m_layoutBusy.release();
    return result <= 0;
}

void MainFrame::showInputMovieBar(bool show) {
    if (auto* bar = findChild<QToolBar*>(QStringLiteral("TB_INPUTMOVIE"))) bar->setVisible(show);
}

void MainFrame::onLayoutOpened() {
    EngineApi& engine = TheEngine();
    // Files the previous layout rendered are not this layout's to replace without asking.
    ForgetRenderedFiles();
    if (m_handOvers != nullptr) m_handOvers->layoutOpened();
    // The help, tutorial and FAQ panes stay: a tutorial's link opens the layout its next steps
    // are read beside.
    closePane(StepsPaneId);
    showTimeline();
    showPreview();
    m_currentTool = ID_TOOLS_PAN;

    bool movies = false;
    for (int morph = 0; morph < engine.GetMorphCount() && !movies; ++morph)
        movies = engine.IsInputMovie(morph, 0) != 0 || engine.IsInputMovie(morph, 1) != 0;
    if (movies) showInputMovieBar(true);
    if (engine.GetMorphCount() > 0) openMorphPictures(0);

    bool keep = true;
    if (static_cast<float>(engine.GetRequiredVersion()) > ProgramVersion) {
        keep = ShowMessage(this, LookupText("Q_NEWER_REQUESTED"), MessageKind::Question,
                           MessageButtons::YesNo) == MessageAnswer::Yes;
        if (!keep) {
            closeLayout(false);
            engine.CloseLayout();
        }
    }
    if (keep) {
        if ((engine.GetLayoutControlFlags() & ToInt(LayoutControlFlag::FlagAutomaticRender)) != 0) {
            m_automaticRenderDue = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (std::exchange(m_automaticRenderDue, false)) runAutomaticRender();
                },
                Qt::QueuedConnection);
        }
        startHighlight();
    }
    m_layoutBusy.release();
}

bool MainFrame::closeLayout(bool userClose, const QString& opening) {
    EngineApi& engine = TheEngine();
    // The question's box has gone before the close goes on: a layout handed over meanwhile
    // waits until the close is done, not the answer.
    const QScopedValueRollback closing(m_closing, m_closing + (userClose ? 1 : 0));
    if (userClose && engine.IsLayoutOpen() && !engine.IsLayoutUnchanged()) {
        const QString question = opening.isEmpty()
                                     ? LookupText("Q_LAYOUT_NOTSAVED")
                                     : LookupText("Q_LAYOUT_NOTSAVED_BEFORE").arg(opening);
        const MessageAnswer answer =
            ShowMessage(this, question, MessageKind::Question, MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) return false;
        if (answer == MessageAnswer::Yes && !saveLayout()) return false;
    }
    // A render the closed layout asked for is not the next layout's.
    m_automaticRenderDue = false;
    stopHighlight();
    stopPlayback();
    const bool shown = isVisible();
    if (shown) setRedraw(false);
    showInputMovieBar(false);
    closeLayoutPanes();
    destroyPictureFrames();
    if (userClose && engine.IsLayoutOpen()) {
        SendControlMessages(ToInt(MessageTrigger::TriggerAtClose));
        engine.CloseLayout();
    }
    if (shown) {
        setRedraw(true);
        redrawAll();
    }
    return true;
}

void MainFrame::onFileNew() {
    if (!acquireLayout()) return;
    if (TheEngine().NewLayout(m_settings.newLayout) == 0) {
        onLayoutOpened();
    } else {
        m_layoutBusy.release();
    }
}

void MainFrame::onFileOpen() {
    // The file is chosen before the open layout is closed: the save prompt comes afterwards.
    const QString path = TheFileDialogs().openFile(this, LookupText("FILE_OPENLAYOUT"),
                                                   QDir::currentPath(), LayoutFilter());
    if (path.isEmpty() || !acquireLayout()) return;
    openLayoutFile(path);
}

void MainFrame::onFileSave() {
    saveLayout();
}

bool MainFrame::saveLayout() {
    EngineApi& engine = TheEngine();
    const std::string layoutPath = engine.GetLayoutPath();
    // Whether a file had the layout's name as the save began: only then was anything kept.
    bool fileThere = true;
    if (!layoutPath.empty()) {
        // One look at the file tells whether it changed, words the question and is what the save
        // may replace.
        const PlannedFile plan = engine.PlanLayoutSave(layoutPath.c_str());
        // Keeping the other version leaves this one to be saved under a name of its own.
        if (engine.IsLayoutFileChanged(plan) != 0 && !AgreesToReplaceChangedLayout(this, plan))
            return saveLayoutAs(UnusedNameBeside(QFile::decodeName(layoutPath.c_str())));
        engine.AgreeToLayoutSave(plan);
        fileThere = plan.found.has_value();
    }
    int result = 0;
    {
        WaitCursor wait;
        result = engine.SaveLayout();
    }
    if (result == 0) {
        TellPermissionShortfalls(this);
        return true;
    }
    // No path yet: straight on to Save As. The file could not be written: the user hears
    // which file and why before choosing another name.
    if (result != EngineResult::InvalidParam)
        ShowFileFailure(this, result,
                        fileThere ? "ERR_LAYOUT_SAVEELSEWHERE" : "ERR_LAYOUT_SAVEELSEWHERE_NEW",
                        "ERR_LAYOUT_SAVEELSEWHERE_WRITTEN");
    return saveLayoutAs();
}

bool MainFrame::saveLayoutAs(const QString& proposed) {
    EngineApi& engine = TheEngine();
    QString initial =
        proposed.isEmpty() ? QFile::decodeName(engine.GetLayoutPath().c_str()) : proposed;
    // A sample's copy is untitled too: it is saved where the user keeps files.
    if (initial.isEmpty()) initial = UntitledSaveFolder(m_folders.documents);
    const FileDialogChoice choice =
        TheFileDialogs().saveFile(this, LookupText("FILE_SAVELAYOUTAS"), initial, LayoutFilter());
    QString path = choice.path;
    if (path.isEmpty()) return false;
    // A name that ends in a slash names a folder, which the save refuses as it is. The dialog
    // asked about replacing the name as typed, not the one with the extension.
    if (QFileInfo(path).suffix().isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QStringLiteral(".tvl");
    // Looked at again as the save writes it: what this look finds is what the save may replace,
    // asked about where the dialog's question named something else.
    const std::optional<PlannedFile> agreed =
        AgreedPlan(this, engine.PlanLayoutSave(QFile::encodeName(path).constData()), choice.asked);
    if (!agreed) return false;
    engine.AgreeToLayoutSave(*agreed);
    int result = 0;
    {
        WaitCursor wait;
        result = engine.SaveLayoutAs(QFile::encodeName(path).constData());
    }
    if (result != 0) {
        // Where no file had the name, there was nothing to replace.
        ShowFileFailure(this, result,
                        agreed->found ? "ERR_LAYOUT_NOTSAVED" : "ERR_LAYOUT_NOTSAVED_NEW",
                        "ERR_LAYOUT_NOTSAVED_WRITTEN");
        return false;
    }
    TellPermissionShortfalls(this);
    // As after opening it, file dialogs start from the layout's folder. The file is named as
    // the engine wrote it: a name relative to a current folder that is not UTF-8 would not
    // come back from text as the same bytes.
    const QByteArray saved = QByteArray::fromStdString(engine.GetLayoutPath());
    StartFileDialogsIn(FolderOfPath(saved));
    m_recentFiles.add(saved);
    onRecentFilesChanged();
    return true;
}

void MainFrame::onFileRevert() {
    if (ShowMessage(this, LookupText("Q_LAYOUT_REVERT"), MessageKind::Question,
                    MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    if (!m_layoutBusy.tryTake()) return;
    // The windows go only once the file has been read: a file that cannot be read leaves the
    // layout, its changes, its undo history and its windows as they were.
    bool replaced = false;
    int result = 0;
    {
        WaitCursor wait;
        const PictureWarningScope oneWarningPerPicture;
        result = TheEngine().RevertLayout([this, &replaced] {
            replaced = true;
            closeLayout(false);
        });
    }
    if (result > 0 && !replaced) {
        ShowFileFailure(this, result, "ERR_LAYOUT_NOTREVERTED");
        m_layoutBusy.release();
        return;
    }
    if (!acceptLoadResult(result)) return;
    onLayoutOpened();
}

bool MainFrame::onCopyData(int tag, const QByteArray& text) {
    if (tag != 0) return false;
    if (text.isEmpty() || !acquireLayout()) return true;
    if (text.startsWith('*')) {
        openLayoutText(QString::fromUtf8(text.mid(1)));
    } else {
        openLayoutFile(text);
    }
    return true;
}

void MainFrame::openCommandLineText(const QByteArray& text) {
    onCopyData(0, text);
}

bool MainFrame::canAcceptDrop(const QMimeData* data) const {
    return QApplication::activeModalWidget() == nullptr && !DroppedFile(data).isEmpty();
}

void MainFrame::handleDrop(const QMimeData* data) {
    const QByteArray path = DroppedFile(data);
    if (path.isEmpty() || QApplication::activeModalWidget() != nullptr) return;
    // The dragging program waits until the drop returns; a save prompt must not run inside it.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (acquireLayout()) openLayoutFile(path);
        },
        Qt::QueuedConnection);
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void MainFrame::dragMoveEvent(QDragMoveEvent* event) {
    if (canAcceptDrop(event->mimeData())) {
        event->setDropAction(Qt::LinkAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void MainFrame::dropEvent(QDropEvent* event) {
    handleDrop(event->mimeData());
    // Reported as not accepted, so a move never deletes the dragged file.
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void MainFrame::showLoadFailure(const QByteArray& path, int result, const std::string& reason) {
    ShowMessage(this, PictureLoadFailureText(path, result, QString::fromUtf8(reason.c_str())),
                MessageKind::Error);
}

bool MainFrame::loadPictureFile(int morph, int side, const QByteArray& file) {
    EngineApi& engine = TheEngine();
    std::string reason;
    int result = 0;
    {
        WaitCursor wait;
        result = engine.LoadPicture(morph, side, file.constData(), &reason);
    }
    if (result != 0) {
        showLoadFailure(file, result, reason);
        return false;
    }
    // A picture that loaded only in part stays (Undo brings the previous one back), but the
    // user is told which file is damaged and why.
    if (!reason.empty()) {
        ShowMessage(this,
                    DamagedPictureWarning(file, QString::fromUtf8(reason.c_str())) +
                        LookupText("WARN_PICTURE_DAMAGED_UNDO"),
                    MessageKind::Warning);
    }
    if (PictureWindow* window = findPictureFrame(morph, side, -1, false)) window->fitToWindow();
    int type = 0;
    if (engine.GetMorphType(morph, &type) == 0 && type == MorphTypeWarp) {
        if (PictureWindow* other = findPictureFrame(morph, 1 - side, -1, false))
            other->fitToWindow();
    }
    if (engine.IsInputMovie(morph, side)) showInputMovieBar(true);
    return true;
}

void MainFrame::browsePicture(int morph, int side) {
    std::string filter;
    if (!QueryEngineText(
            [](char* buffer, int* size) { return TheEngine().GetPictureOpenFilter(buffer, size); },
            &filter))
        return;
    FileDialogRequest request;
    request.caption = LookupText("PICTURE_LOADPICTURE");
    request.filter = QString::fromUtf8(filter.c_str());
    request.thumbnails = true;
    const QString path = TheFileDialogs().choose(this, request).path;
    if (!path.isEmpty()) loadPictureFile(morph, side, QFile::encodeName(path));
}
