#include "app/render/render_output.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryFile>
#include <algorithm>
#include <unordered_map>

#include "app/frame/layout_guard.h"
#include "app/render/render_thread.h"
#include "engine/core/engine_result.h"
#include "engine/model/output_settings.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/file_dialog.h"
#include "ui/services/ui_services.h"
#include "ui/services/wait_cursor.h"
#include "ui/text/permission_shortfall_text.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// The files the open layout's renders put in place in this run, by the paths the engine names
// them with, each as its render left it: a file that is another one now is the user's.
std::unordered_map<std::string, PlacedFile>& RenderedFileRecord() {
    static std::unordered_map<std::string, PlacedFile> files;
    return files;
}

// The files a message lists by name, at most.
constexpr size_t ListedFiles = 5;

// The first `count` of a list of files, one to a line, each as `shown` names it, with how many
// more there are.
template <typename File, typename Shown>
QString NamedFiles(const std::vector<File>& files, const char* moreKey, size_t count,
                   const Shown& shown) {
    QStringList listed;
    for (size_t i = 0; i < files.size() && i < count; ++i) listed << shown(files[i]);
    QString text = listed.join('\n');
    if (files.size() > count)
        text += LookupText(moreKey).arg(static_cast<qsizetype>(files.size() - count));
    return text;
}

QString ShownPath(const std::string& path) {
    return ShownFileName(QByteArray::fromStdString(path));
}

QString NamedFiles(const std::vector<std::string>& files, const char* moreKey,
                   size_t count = ListedFiles) {
    return NamedFiles(files, moreKey, count, ShownPath);
}

QByteArray FolderPart(const QByteArray& path) {
    return path.left(path.lastIndexOf('/') + 1);
}

// The file a render target names as the plan found it: the planned file itself, or, for a still
// sequence, whose files take other names in its folder, that name in the folder the plan found
// them in.
QString ShownTarget(const RenderTarget& target, const std::vector<PlannedFile>& planned) {
    const std::string named = target.file.toStdString();
    for (const PlannedFile& file : planned)
        if (file.path == named) return ShownPlannedFile(file);
    if (planned.empty() || planned.front().refused || planned.front().folder.empty() ||
        FolderPart(QByteArray::fromStdString(planned.front().path)) != FolderPart(target.file))
        return ShownFileName(target.file);
    const PlannedFile& still = planned.front();
    const QByteArray folder = QByteArray::fromStdString(still.folder);
    const QByteArray name = target.file.mid(target.file.lastIndexOf('/') + 1);
    const QByteArray real = folder == "/" ? '/' + name : folder + '/' + name;
    return ShownRealFile(real, target.file, still.throughLink);
}

int RenderOnWorker(QWidget* owner, const RenderTarget& target) {
    const QByteArray path = target.file;
    const int type = target.type;
    const std::string codec = target.codec;
    return RunRenderWithProgress(owner, [type, path, codec] {
        return TheEngine().RenderLayoutToFile(type, path.constData(), codec.c_str());
    });
}

int RenderFrameWithWaitCursor(const RenderTarget& target, int globalFrame) {
    WaitCursor wait;
    return TheEngine().RenderFrameToFile(globalFrame, target.type, target.file.constData(),
                                         target.codec.c_str());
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

// The files of a render that are there already, other than those a render of the open layout
// put in place in this run and that are still as it left them: the same file, size and times,
// or, where only the change time tells them apart or the file system keeps none, the same bytes.
// The file picked in the save dialog was asked about there, where the plan found the same. Only
// what the plan found is looked at: a long sequence into a new folder costs nothing here.
std::vector<PlannedFile> OlderFiles(const RenderTarget& target,
                                    const std::vector<PlannedFile>& planned) {
    const std::string picked = target.fileFromLayout ? std::string() : target.file.toStdString();
    const std::unordered_map<std::string, PlacedFile>& record = RenderedFileRecord();
    EngineApi& engine = TheEngine();
    std::vector<PlannedFile> older;
    for (const PlannedFile& file : planned) {
        // Anything but a regular file there (a folder, a FIFO) is no file to replace: the render
        // refuses it.
        if (!file.found) continue;
        if (file.path == picked && target.asked && IsSameLook(*target.asked, file)) continue;
        const auto recorded = record.find(file.path);
        if (recorded == record.end() ||
            !engine.IsPlacedFileUnchanged(recorded->second, *file.found))
            older.push_back(file);
    }
    return older;
}

// One question for all of them, naming the first few as the plan found them, which is what the
// render is then held to.
bool AgreesToReplace(QWidget* owner, const std::vector<PlannedFile>& older) {
    if (older.size() == 1) return AgreesToReplaceFile(owner, older.front());
    return AskYesNo(
        owner, LookupText("Q_RENDER_REPLACEFILES1").arg(static_cast<qsizetype>(older.size())) +
                   NamedFiles(older, "Q_RENDER_REPLACEFILES_MORE", ListedFiles, ShownPlannedFile) +
                   LookupText("Q_RENDER_REPLACEFILES2"));
}

// A warning of the texts key + "1" and key + "2" around the first few of the render's files,
// each where the plan the render was held to found it; none when there are no files.
void WarnOfRenderFiles(QWidget* owner, const std::string& key,
                       const std::vector<std::string>& files,
                       const std::vector<PlannedFile>& planned) {
    if (files.empty()) return;
    const auto shown = [&](const std::string& path) {
        const auto found = std::find_if(planned.begin(), planned.end(),
                                        [&](const PlannedFile& file) { return file.path == path; });
        return found != planned.end() ? ShownPlannedFile(*found) : ShownPath(path);
    };
    const std::string more = key + "_MORE";
    ShowMessage(owner,
                LookupText((key + "1").c_str()) +
                    NamedFiles(files, more.c_str(), ListedFiles, shown) +
                    LookupText((key + "2").c_str()),
                MessageKind::Warning);
}

// The files this render left as they were, since they appeared or changed after the user was
// asked: named once, the rest of the render being in place.
void TellKeptFiles(QWidget* owner, const std::vector<PlannedFile>& planned) {
    WarnOfRenderFiles(owner, "WARN_RENDER_KEPTFILES", TheEngine().KeptRenderFiles(), planned);
}

// A cancel takes back no file that has taken its name: those are named, or, when the cancel came
// while they were read back, once every file had taken its name or been left as it was, the ones
// not read back and those left; with what is due of their permissions. Nothing when the cancel
// came before any file took its name.
void TellFilesACancelLeft(QWidget* owner, const std::vector<PlannedFile>& planned) {
    EngineApi& engine = TheEngine();
    const std::vector<std::string> unchecked = engine.UncheckedRenderFiles();
    std::vector<std::string> placed;
    for (const PlacedFile& file : engine.PlacedRenderFiles()) placed.push_back(file.path);
    if (!unchecked.empty()) {
        WarnOfRenderFiles(owner, "WARN_RENDER_CANCELLED_UNCHECKED", unchecked, planned);
        TellKeptFiles(owner, planned);
    } else {
        WarnOfRenderFiles(owner, "WARN_RENDER_CANCELLED_PLACED", placed, planned);
    }
    if (!placed.empty()) TellPermissionShortfalls(owner);
}

// A render draws the place of a picture that is not loaded blank: the user is told which ones
// first, in one question naming the first few (No is the default).
bool AgreesToRenderWithoutUnloadedPictures(QWidget* owner) {
    const std::vector<std::string> unloaded = TheEngine().UnloadedPicturePaths();
    if (unloaded.empty()) return true;
    constexpr size_t ListedPictures = 12;
    return AskYesNo(owner, LookupText("Q_RENDER_UNLOADED1") +
                               NamedFiles(unloaded, "Q_RENDER_UNLOADED_MORE", ListedPictures) +
                               LookupText("Q_RENDER_UNLOADED2"));
}

// Runs a settled target's render (the whole layout, or one frame) with the size check and the
// replace question first; 1 rendered, else 0. Every file it put in place, also before a cancel,
// counts as this layout's own from then on, as long as it stays as the render left it.
int RenderSettledTarget(QWidget* owner, const RenderTarget& target, bool wholeLayout,
                        const RenderOutputPieces& pieces, const std::function<int()>& render) {
    if (wholeLayout && !OutputFits(owner, target.type)) return 0;
    EngineApi& engine = TheEngine();
    engine.ClearEngineMessage();
    engine.ClearFileFailure();
    const std::vector<PlannedFile> planned = PlannedRenderFiles(target, wholeLayout);
    // A file the render would refuse (a link another user put under its name, a folder) is
    // named now, before anything is asked or rendered; the plan recorded why.
    if (std::any_of(planned.begin(), planned.end(),
                    [](const PlannedFile& file) { return file.refused; }))
        return FinishRender(owner, EngineResult::FileOpenFailed);
    if (pieces.confirm ? !pieces.confirm(target, planned)
                       : !ConfirmReplaceFiles(owner, target, planned))
        return 0;
    // What the user agreed to is the files as planned: one that appears or changes meanwhile
    // is left as it is.
    engine.AgreeToRenderFiles(planned);
    const int result = RunRender(render);
    // Dropped should no render have taken it, so that no later render meets it.
    engine.AgreeToRenderFiles({});
    if (result == EngineResult::Ok || result == EngineResult::Cancelled) {
        for (PlacedFile& file : engine.PlacedRenderFiles()) {
            std::string path = file.path;
            RenderedFileRecord().insert_or_assign(std::move(path), std::move(file));
        }
    }
    if (result == EngineResult::Cancelled) TellFilesACancelLeft(owner, planned);
    if (!FinishRender(owner, result)) return 0;
    TellKeptFiles(owner, planned);
    TellPermissionShortfalls(owner);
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
                            const std::vector<PlannedFile>& planned) {
    if (!AskYesNo(owner, LookupText("Q_RENDER_AUTOMATIC1") + ShownTarget(target, planned) +
                             LookupText("Q_RENDER_AUTOMATIC2")))
        return false;
    return ConfirmReplaceFiles(owner, target, planned);
}

std::vector<PlannedFile> PlannedRenderFiles(const RenderTarget& target, bool wholeLayout) {
    return TheEngine().PlanRenderFiles(target.type, target.file.constData(), wholeLayout);
}

bool ConfirmReplaceFiles(QWidget* owner, const RenderTarget& target,
                         const std::vector<PlannedFile>& planned) {
    const std::vector<PlannedFile> older = OlderFiles(target, planned);
    return older.empty() || AgreesToReplace(owner, older);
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
    target.file = QFile::encodeName(CreateTemporaryRenderFile());
    if (path != nullptr) *path = QFile::decodeName(target.file);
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
