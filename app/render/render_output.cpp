#include "app/render/render_output.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryFile>

#include "app/frame/layout_guard.h"
#include "app/render/render_thread.h"
#include "engine/core/engine_result.h"
#include "engine/model/output_settings.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services.h"
#include "ui/services/wait_cursor.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// The files the open layout's renders wrote in this run, as absolute paths.
QSet<QString>& RenderedFileRecord() {
    static QSet<QString> files;
    return files;
}

QString RecordedPath(const QString& file) {
    return QDir::cleanPath(QFileInfo(file).absoluteFilePath());
}

int RenderOnWorker(QWidget* owner, const RenderTarget& target) {
    const QByteArray path = QFile::encodeName(target.file);
    const int type = target.type;
    const std::string codec = target.codec;
    return RunRenderWithProgress(owner, [type, path, codec] {
        return TheEngine().RenderLayoutToFile(type, path.constData(), codec.c_str());
    });
}

int RenderFrameWithWaitCursor(const RenderTarget& target, int globalFrame) {
    WaitCursor wait;
    return TheEngine().RenderFrameToFile(
        globalFrame, target.type, QFile::encodeName(target.file).constData(), target.codec.c_str());
}

// 1 on success; 0 after a cancel (silent) or a failure (the error shown with the file that
// failed and the system's reason, or the writer's own reason when it gave one: the engine's
// message, emptied before each render).
int FinishRender(QWidget* owner, int result) {
    if (result == EngineResult::Ok) return 1;
    if (result == EngineResult::Cancelled) return 0;
    const QString reason = QString::fromStdString(TheEngine().GetEngineMessage());
    ShowMessage(owner, FileFailureText(result, reason), MessageKind::Error);
    return 0;
}

// Runs a render with the engine's message and file failure emptied first, so that what is
// there afterwards is the render's own.
int RunRender(const std::function<int()>& render) {
    EngineApi& engine = TheEngine();
    engine.ClearEngineMessage();
    engine.ClearFileFailure();
    return render();
}

// An uncompressed AVI past the format's size limit fails only after minutes of rendering: the
// frame count and size tell beforehand, and the user is told what would fit instead.
bool OutputFits(QWidget* owner, int type) {
    if (type != ToInt(OutputType::OutputUncompressedAvi)) return true;
    const UncompressedAviFit fit = TheEngine().CheckUncompressedAviFit();
    if (fit.fits) return true;
    const QLocale c = QLocale::c();
    ShowMessage(owner,
                LookupText("ERR_RENDER_AVI_TOOLARGE")
                    .arg(c.formattedDataSize(fit.length, 1, QLocale::DataSizeTraditionalFormat),
                         c.formattedDataSize(fit.limit, 1, QLocale::DataSizeTraditionalFormat))
                    .arg(fit.framesThatFit)
                    .arg(fit.widthThatFits)
                    .arg(fit.heightThatFits),
                MessageKind::Error);
    return false;
}

bool AskYesNo(QWidget* owner, const QString& text) {
    return ShowMessage(owner, text, MessageKind::Question, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

bool AskYesNo(QWidget* owner, const char* keyBefore, const QString& file, const char* keyAfter) {
    return AskYesNo(owner, LookupText(keyBefore) + ShownFileName(file) + LookupText(keyAfter));
}

// The files of a render that are there already and that no render of the open layout wrote in
// this run. The file picked in the save dialog was asked about there.
QStringList OlderFiles(const RenderTarget& target, const QStringList& planned) {
    const QString picked = target.fileFromLayout ? QString() : RecordedPath(target.file);
    QStringList older;
    for (const QString& file : planned) {
        const QString recorded = RecordedPath(file);
        if (recorded == picked || RenderedFileRecord().contains(recorded)) continue;
        // Anything else there (a folder, a FIFO) is no file to replace: the render refuses it.
        if (QFileInfo(file).isFile()) older << file;
    }
    return older;
}

// One question for all of them, naming the first few.
bool AgreesToReplace(QWidget* owner, const QStringList& older) {
    if (older.size() == 1)
        return AskYesNo(owner, "Q_RENDER_OVERWRITE1", older.front(), "Q_RENDER_OVERWRITE2");
    constexpr qsizetype ListedFiles = 5;
    QStringList listed;
    for (const QString& file : older.mid(0, ListedFiles)) listed << ShownFileName(file);
    QString text = LookupText("Q_RENDER_REPLACEFILES1").arg(older.size()) + listed.join('\n');
    if (older.size() > ListedFiles)
        text += LookupText("Q_RENDER_REPLACEFILES_MORE").arg(older.size() - ListedFiles);
    return AskYesNo(owner, text + LookupText("Q_RENDER_REPLACEFILES2"));
}

// A render draws the place of a picture that is not loaded blank: the user is told which ones
// first, in one question naming the first few (No is the default).
bool AgreesToRenderWithoutUnloadedPictures(QWidget* owner) {
    const std::vector<std::string> unloaded = TheEngine().UnloadedPicturePaths();
    if (unloaded.empty()) return true;
    constexpr size_t ListedPictures = 12;
    QStringList listed;
    for (size_t i = 0; i < unloaded.size() && i < ListedPictures; ++i)
        listed << ShownFileName(QFile::decodeName(unloaded[i].c_str()));
    QString text = LookupText("Q_RENDER_UNLOADED1") + listed.join('\n');
    if (unloaded.size() > ListedPictures)
        text += LookupText("Q_RENDER_UNLOADED_MORE").arg(unloaded.size() - ListedPictures);
    return AskYesNo(owner, text + LookupText("Q_RENDER_UNLOADED2"));
}

// Runs a settled target's render (the whole layout, or one frame) with the size check and the
// replace question first; 1 rendered, else 0. Every file it wrote counts as this layout's own
// from then on.
int RenderSettledTarget(QWidget* owner, const RenderTarget& target, bool wholeLayout,
                        const RenderOutputPieces& pieces, const std::function<int()>& render) {
    if (wholeLayout && !OutputFits(owner, target.type)) return 0;
    const QStringList planned = PlannedRenderFiles(target, wholeLayout);
    if (pieces.confirm ? !pieces.confirm(target, planned)
                       : !ConfirmReplaceFiles(owner, target, planned))
        return 0;
    if (!FinishRender(owner, RunRender(render))) return 0;
    for (const QString& file : planned) RenderedFileRecord().insert(RecordedPath(file));
    if (pieces.afterRender) pieces.afterRender();
    return 1;
}

}  // namespace

bool IsStillOutputType(int type) {
    return type >= ToInt(OutputType::OutputPng) && type <= ToInt(OutputType::OutputXpm);
}

int RenderOutput(QWidget* owner, const RenderOutputPieces& pieces) {
    // Held from the first dialog on, so no layout can be opened over the one being rendered.
    ScopedRenderActivity activity;
    if (!AgreesToRenderWithoutUnloadedPictures(owner)) return 0;
    RenderTargetSource& source =
        pieces.source != nullptr ? *pieces.source : LayoutRenderTargetSource();
    RenderTarget target;
    if (!AskRenderTarget(owner, source, pieces.chooseCodec, &target)) return 0;
    return RenderSettledTarget(owner, target, true, pieces, [&] {
        return pieces.render ? pieces.render(target) : RenderOnWorker(owner, target);
    });
}

int RenderFrameOutput(QWidget* owner, int globalFrame, const RenderOutputPieces& pieces) {
    ScopedRenderActivity activity;
    if (!AgreesToRenderWithoutUnloadedPictures(owner)) return 0;
    RenderTargetSource& source =
        pieces.source != nullptr ? *pieces.source : LayoutRenderTargetSource();
    RenderTarget target;
    if (!AskRenderTarget(owner, source, pieces.chooseCodec, &target, "FILE_RENDERFRAME")) return 0;
    return RenderSettledTarget(owner, target, false, pieces, [&] {
        return pieces.render ? pieces.render(target)
                             : RenderFrameWithWaitCursor(target, globalFrame);
    });
}

bool ConfirmAutomaticRender(QWidget* owner, const RenderTarget& target,
                            const QStringList& planned) {
    if (!AskYesNo(owner, "Q_RENDER_AUTOMATIC1", target.file, "Q_RENDER_AUTOMATIC2")) return false;
    return ConfirmReplaceFiles(owner, target, planned);
}

QStringList PlannedRenderFiles(const RenderTarget& target, bool wholeLayout) {
    QStringList files;
    for (const std::string& file : TheEngine().PlanRenderFiles(
             target.type, QFile::encodeName(target.file).constData(), wholeLayout))
        files << QFile::decodeName(file.c_str());
    return files;
}

bool ConfirmReplaceFiles(QWidget* owner, const RenderTarget& target, const QStringList& planned) {
    const QStringList older = OlderFiles(target, planned);
    return older.isEmpty() || AgreesToReplace(owner, older);
}

void ForgetRenderedFiles() {
    RenderedFileRecord().clear();
}

int RenderTemporaryOutput(QWidget* owner, int type, const std::string& codec, QString* path,
                          const TemporaryRenderPieces& pieces) {
    ScopedRenderActivity activity;
    if (!AgreesToRenderWithoutUnloadedPictures(owner)) return 0;
    RenderTarget target;
    target.type = type;
    target.codec = codec;
    target.file = CreateTemporaryRenderFile();
    if (path != nullptr) *path = target.file;
    if (!IsStillOutputType(type) && !OutputFits(owner, type)) return 0;
    const int result = RunRender([&] {
        if (target.file.isEmpty()) return int{EngineResult::FileOpenFailed};
        if (!IsStillOutputType(type))
            return pieces.movie ? pieces.movie(target) : RenderOnWorker(owner, target);
        return pieces.still ? pieces.still(target) : RenderFrameWithWaitCursor(target, 0);
    });
    return FinishRender(owner, result);
}

QString TemporaryRenderFolder() {
    const std::string folder =
        TheEngine().OpenRenderFolder(QFile::encodeName(QDir::tempPath()).constData());
    return QFile::decodeName(QByteArray::fromStdString(folder));
}

void RemoveTemporaryRenderFolder() {
    TheEngine().RemoveRenderFolder();
}

QString CreateTemporaryRenderFile() {
    const QString folder = TemporaryRenderFolder();
    if (folder.isEmpty()) return QString();
    QTemporaryFile file(folder + QStringLiteral("/TavXXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open()) return QString();
    return file.fileName();
}
