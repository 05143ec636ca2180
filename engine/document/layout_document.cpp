#include "engine/document/layout_document.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/text_out.h"
#include "engine/editing/editing_state_hook.h"
#include "engine/layout_files/layout_file_constants.h"
#include "engine/layout_files/layout_reader.h"
#include "engine/layout_files/layout_writer.h"
#include "engine/model/layout.h"
#include "engine/pictures/picture_loader.h"
#include "engine/pictures/picture_set.h"
#include "engine/placing/file_identity.h"
#include "engine/placing/output_path_check.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/write_plan.h"
#include "engine/text/xml_reader.h"
#include "engine/timeline/key_frames.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/exact_positions.h"
#include "engine/undo/undo_commands.h"
#include "engine/undo/undo_manager.h"

namespace {

constexpr float kLayoutVersion = 3.16f;

// The layout's file as this process last read or wrote it, and the folder it was in then (0
// where that could not be looked at); none for an untitled layout or a file that could not be
// looked at.
struct KnownLayoutFile {
    FileState state;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
};

std::optional<KnownLayoutFile>& LayoutFileAsKnown() {
    static std::optional<KnownLayoutFile> known;
    return known;
}

// What the user agreed the next save may replace (AgreeToLayoutSave), until a save takes it.
std::optional<PlannedFile>& PendingLayoutSave() {
    static std::optional<PlannedFile> agreed;
    return agreed;
}

// No reader takes a larger layout: reading such a file whole for its digest would only delay
// the failure.
constexpr long long LargestLayoutFileBytes = std::max(MaxXmlFileBytes, MaxLegacyLayoutFileBytes);

std::optional<KnownLayoutFile> ReadLayoutFileState(const std::string& path) {
    const std::optional<FileIdentity> identity = ReadFileIdentity(path);
    if (!identity) return std::nullopt;
    KnownLayoutFile known{FileState{*identity, std::nullopt}};
    if (identity->size <= LargestLayoutFileBytes) known.state.digest = ReadFileDigest(path);
    struct stat folder {};
    if (::stat(GetPathFolder(path).c_str(), &folder) == 0) {
        known.folderDevice = folder.st_dev;
        known.folderInode = folder.st_ino;
    }
    return known;
}

// The path made absolute, so that opening (which changes the current directory) and later
// saves address the same file whatever the current directory is then.
std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// What follows every new and open.
void ResetAfterNewOrOpen() {
    RebuildTimelineTable();
    ResetFocusPicture();
    ResetDotSelection();
    ResetLineSelection();
    ClearUndo();
    if (Layout* layout = CurrentLayout()) layout->InvalidateAll();
}

// Runs an operation that builds the open layout; any failure it raises closes the layout
// again and gives 1.
template <typename Build>
int GuardedBuild(Build build) {
    try {
        return build();
    } catch (const std::bad_alloc&) {
    } catch (const EngineError&) {
    } catch (const std::exception&) {
    }
    CloseLayout();
    return NoMemory;
}

// Whom a replacing open tells that the open layout is about to be freed.
struct ReplaceHook {
    BeforeLayoutReplacedFn call = nullptr;
    void* context = nullptr;
};

// Reads a layout with `read` and only when that worked puts it in place of the open one and
// loads its pictures. A read that fails changes nothing (the open layout keeps its changes,
// undo history and file); whether it stays open is the caller's choice. A failure after the
// exchange closes the layout.
template <typename Read>
int ReplaceWith(Read read, const std::string* path, const ReplaceHook& hook) {
    // What fails from here on is this open's: the file that failed and why.
    ClearFileFailure();
    // Looked at before it is read: a change made while it is read then counts as a change.
    const std::optional<KnownLayoutFile> known =
        path != nullptr ? ReadLayoutFileState(*path) : std::nullopt;
    std::unique_ptr<Layout> fresh;
    const int readResult = CatchEngineFailure([&] {
        fresh = std::make_unique<Layout>();
        return read(*fresh);
    });
    if (readResult != Ok) return readResult;
    if (hook.call != nullptr) hook.call(hook.context);
    CloseLayout();
    int result = GuardedBuild([&]() -> int {
        EngineGlobals& globals = Engine();
        globals.CurrentLayout = std::move(fresh);
        Layout& layout = *globals.CurrentLayout;
        ReloadAllPictures();
        // Each picture that failed was told as it failed; what fails from here on is the
        // layout's own.
        ClearFileFailure();
        layout.Validate();
        globals.SavedLayout = std::make_unique<Layout>(layout);
        if (path != nullptr) {
            globals.CurrentLayoutPath = *path;
            LayoutFileAsKnown() = known;
        }
        return layout.settings.version > kLayoutVersion ? NewerVersion : Ok;
    });
    if (result > 0) return result;
    ResetAfterNewOrOpen();
    return result;
}

// What a save changes in the layout besides the file: the version, the folder, the picture
// paths and the zeroed key dots of composites.
class SavedState {
public:
    explicit SavedState(const Layout& layout)
        : m_version(layout.settings.version), m_folder(layout.folder) {
        for (const auto& morph : layout.morphs) {
            m_paths.push_back({morph->Pictures[0].PicturePath, morph->Pictures[1].PicturePath});
            m_keyDots.push_back(morph->Type == MorphTypeComposite && !morph->KeyFrames.empty()
                                    ? morph->KeyFrames.begin()->second.KeyDots
                                    : std::vector<KeyDot>());
        }
    }
    void Restore(Layout& layout) const {
        layout.settings.version = m_version;
        layout.folder = m_folder;
        for (size_t i = 0; i < layout.morphs.size() && i < m_paths.size(); ++i) {
            Morph& morph = *layout.morphs[i];
            morph.Pictures[0].PicturePath = m_paths[i][0];
            morph.Pictures[1].PicturePath = m_paths[i][1];
            if (morph.Type == MorphTypeComposite && !morph.KeyFrames.empty() &&
                !m_keyDots[i].empty())
                morph.KeyFrames.begin()->second.KeyDots = m_keyDots[i];
        }
    }

private:
    float m_version;
    std::string m_folder;
    std::vector<std::array<std::string, 2>> m_paths;
    std::vector<std::vector<KeyDot>> m_keyDots;
};

// Relative picture paths name files from the layout's folder (or from the current directory
// while the layout has none); saving into another folder rewrites them to name the same files
// from there.
// The undo history keeps paths as well: undoing an earlier picture load or deletion after the
// save must name the same files from the new folder. Answers the folder the paths were taken
// from, empty when nothing moves.
std::string RelocateRelativePictures(Layout& layout, const std::string& newFolder) {
    std::string oldFolder = layout.folder;
    if (oldFolder.empty()) {
        std::error_code error;
        oldFolder = std::filesystem::current_path(error).string();
        if (error) return std::string();
        if (oldFolder.back() != '/') oldFolder += '/';
    }
    if (oldFolder == newFolder) return std::string();
    for (auto& morph : layout.morphs) RelocateMorphPictures(*morph, oldFolder, newFolder);
    return oldFolder;
}

// Numeric output settings: the replacement for a value outside the range, and the field.
struct IntSetting {
    int id;
    int low;
    int high;
    int replacement;
    int OutputSettings::*field;
};

int GetIntSetting(int OutputSettings::*field, int* value) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    if (value != nullptr) *value = layout->settings.*field;
    return Ok;
}

int SetIntSetting(const IntSetting& setting, int value) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    if (value < setting.low || value > setting.high) value = setting.replacement;
    BeginUndoGroup(UndoTimelineOption);
    PushUndo(std::make_unique<TimelineOptionCommand>(setting.id, layout->settings.*setting.field,
                                                     value));
    layout->settings.*setting.field = value;
    return Ok;
}

int SetTextSetting(int which, std::string OutputSettings::*field, const char* text) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    std::string value = text != nullptr ? text : "";
    BeginUndoGroup(UndoTimelineOption);
    PushUndo(std::make_unique<TimelineTextOptionCommand>(which, layout->settings.*field, value));
    layout->settings.*field = std::move(value);
    return Ok;
}

int GetTextSetting(std::string OutputSettings::*field, char* buffer, int* size) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    return CopyTextOut(layout->settings.*field, buffer, size);
}

// An options dialog changes several settings in one group of type 200; otherwise a size
// change is a step of its own.
void PushSizeCommand(int oldWidth, int oldHeight, int newWidth, int newHeight) {
    auto command = std::make_unique<TimelineSizeCommand>(oldWidth, oldHeight, newWidth, newHeight);
    if (OpenUndoGroupType() == UndoTimelineOption)
        PushUndo(std::move(command));
    else
        PushUndoStep(std::move(command));
}

constexpr IntSetting kDirection{ToInt(OutputSettingId::SettingDirection), 0, 2, 0,
                                &OutputSettings::direction};
constexpr IntSetting kOpenAfterRender{ToInt(OutputSettingId::SettingOpenAfterRender), 0, 1, 1,
                                      &OutputSettings::open_after_render};
constexpr IntSetting kQuality{ToInt(OutputSettingId::SettingQuality), 1, 100, 75,
                              &OutputSettings::quality};
constexpr IntSetting kRenderSpeed{ToInt(OutputSettingId::SettingRenderSpeed), 1, 15, 1,
                                  &OutputSettings::render_speed};
constexpr IntSetting kLoop{ToInt(OutputSettingId::SettingLoop), 0, 65535, 1, &OutputSettings::loop};
constexpr IntSetting kEndQuality{ToInt(OutputSettingId::SettingEndQuality), 0, 100, 0,
                                 &OutputSettings::endquality};
constexpr IntSetting kWaitLoad{ToInt(OutputSettingId::SettingWaitLoad), 0, 1, 0,
                               &OutputSettings::waitload};
constexpr IntSetting kMakeHtml{ToInt(OutputSettingId::SettingMakeHtml), 0, 1, 0,
                               &OutputSettings::makehtml};
constexpr IntSetting kMorphAlpha{ToInt(OutputSettingId::SettingMorphAlpha), 0, 1, 0,
                                 &OutputSettings::morph_alpha};
constexpr IntSetting kThreshold{ToInt(OutputSettingId::SettingAlphaThreshold), 0, 255, 128,
                                &OutputSettings::treshhold};
constexpr IntSetting kOutputType{ToInt(OutputSettingId::SettingOutputType), 0, 11, 0,
                                 &OutputSettings::output};

}  // namespace

// --- lifetime --------------------------------------------------------------------------------

int IsLayoutOpen() {
    return CurrentLayout() != nullptr ? 1 : 0;
}

int IsLayoutUnchanged() {
    const EngineGlobals& globals = Engine();
    if (globals.CurrentLayout == nullptr || globals.SavedLayout == nullptr) return 0;
    return globals.CurrentLayout->Equals(*globals.SavedLayout) ? 1 : 0;
}

const char* GetLayoutPath() {
    const EngineGlobals& globals = Engine();
    if (globals.CurrentLayout == nullptr || !globals.CurrentLayoutPath) return nullptr;
    return globals.CurrentLayoutPath->c_str();
}

void CloseLayout() {
    EngineGlobals& globals = Engine();
    if (globals.CurrentLayout != nullptr) UnloadAllPictures();
    globals.CurrentLayout.reset();
    globals.SavedLayout.reset();
    globals.CurrentLayoutPath.reset();
    LayoutFileAsKnown().reset();
}

int NewLayout(int type) {
    CloseLayout();
    if (type != EmptyLayoutType && type != MorphTypeMorph && type != MorphTypeWarp &&
        type != MorphTypeComposite)
        return InvalidParam;
    const int result = GuardedBuild([&]() -> int {
        EngineGlobals& globals = Engine();
        globals.CurrentLayout = std::make_unique<Layout>();
        if (type != EmptyLayoutType && globals.CurrentLayout->InsertMorph(0, type) != Ok)
            ThrowEngineError(NoMemory);
        globals.SavedLayout = std::make_unique<Layout>(*globals.CurrentLayout);
        return Ok;
    });
    if (result != Ok) return result;
    ResetAfterNewOrOpen();
    return Ok;
}

namespace {

// Reads the layout file at the absolute path into the open layout's place (ReplaceWith); a
// copy is untitled. A folder is refused unread.
int ReplaceFromFile(const std::string& absolute, bool copy, const ReplaceHook& hook) {
    ClearFileFailure();
    std::error_code error;
    if (std::filesystem::is_directory(absolute, error))
        return FileFailed(FileOpenFailed, absolute, EISDIR);
    const int result = ReplaceWith([&](Layout& layout) { return OpenLayoutFile(absolute, layout); },
                                   copy ? nullptr : &absolute, hook);
    // A file the system read but that is no layout (damaged XML, an unknown format) is named
    // too; a reason the reader recorded comes first.
    if (result > 0) RecordFileFailure(absolute, 0);
    return result;
}

// An open that fails leaves no layout open.
int OpenLayoutFileAs(const char* path, bool copy) {
    if (path == nullptr) {
        ClearFileFailure();
        CloseLayout();
        return FileOpenFailed;
    }
    const int result = ReplaceFromFile(AbsolutePath(path), copy, {});
    if (result > 0) CloseLayout();
    return result;
}

}  // namespace

int OpenLayout(const char* path) {
    return OpenLayoutFileAs(path, false);
}

int OpenLayoutCopy(const char* path) {
    return OpenLayoutFileAs(path, true);
}

int OpenLayoutFromText(const char* xml) {
    const std::string_view text = xml != nullptr ? std::string_view(xml) : std::string_view();
    const int result =
        ReplaceWith([&](Layout& layout) { return OpenLayoutText(text, layout); }, nullptr, {});
    // An open that fails leaves no layout open.
    if (result > 0) CloseLayout();
    return result;
}

PlannedFile PlanLayoutSave(const char* path) {
    return PlanFile(AbsolutePath(path != nullptr ? path : ""));
}

void AgreeToLayoutSave(const PlannedFile& plan) {
    PendingLayoutSave() = plan;
}

int SaveLayoutAs(const char* path) {
    ClearFileFailure();
    ClearPermissionShortfalls();
    std::optional<PlannedFile> agreed = std::exchange(PendingLayoutSave(), std::nullopt);
    EngineGlobals& globals = Engine();
    if (globals.CurrentLayout == nullptr) return NoLayout;
    if (path == nullptr) return InvalidParam;
    const std::string target = AbsolutePath(path);
    if (!agreed || agreed->path != target) agreed = PlanFile(target);
    if (agreed->refused) {
        // A refusal found before the save began was recorded then, and cleared since.
        if (LastFileFailure().path.empty()) {
            OutputTarget walked;
            if (CheckOutputTarget(target, &walked) != Ok)
                RecordOutputRefusal(target, walked);
            else
                RecordFileFailure(target, FolderSwappedError);
        }
        return FileOpenFailed;
    }
    Layout& layout = *globals.CurrentLayout;
    // A save that fails changes nothing, so what the save changes in the layout is kept.
    const SavedState kept(layout);
    layout.settings.version = kLayoutVersion;
    const std::string newFolder = GetPathFolder(target);
    const std::string oldFolder = RelocateRelativePictures(layout, newFolder);
    std::optional<FileState> written;
    const int result = WriteLayoutFile(target, layout, AgreedTarget(*agreed), &written);
    if (result != Ok) {
        kept.Restore(layout);
        return result;
    }
    if (!oldFolder.empty()) UndoManager().RelocatePictures(oldFolder, newFolder);
    globals.SavedLayout.reset();
    globals.CurrentLayoutPath.reset();
    LayoutFileAsKnown().reset();
    try {
        globals.SavedLayout = std::make_unique<Layout>(layout);
        globals.CurrentLayoutPath = target;
        if (written)
            LayoutFileAsKnown() =
                KnownLayoutFile{*written, agreed->folderDevice, agreed->folderInode};
    } catch (const std::bad_alloc&) {
    }
    return Ok;
}

int IsLayoutFileChanged() {
    const EngineGlobals& globals = Engine();
    if (globals.CurrentLayout == nullptr || !globals.CurrentLayoutPath) return 0;
    return IsLayoutFileChanged(PlanFile(*globals.CurrentLayoutPath));
}

int IsLayoutFileChanged(const PlannedFile& plan) {
    const EngineGlobals& globals = Engine();
    const std::optional<KnownLayoutFile>& known = LayoutFileAsKnown();
    if (globals.CurrentLayout == nullptr || !globals.CurrentLayoutPath || !known || !plan.found)
        return 0;
    // The name leads into another folder than the one the file was read from or written to
    // (another user may have put the user's own link to another folder in its place): whatever
    // its bytes, the file there is another file.
    if (known->folderInode != 0 &&
        (plan.folderDevice != known->folderDevice || plan.folderInode != known->folderInode))
        return 1;
    const FileIdentity& now = *plan.found;
    const FileState& state = known->state;
    const bool sameIdentity = now == state.identity;
    if (now.size != state.identity.size || !state.digest) return sameIdentity ? 0 : 1;
    // The bytes decide: the same file, size and time can hold other bytes, and a file only
    // touched, or put back under its name with the same bytes, holds this copy's version. They
    // are read only from the file the plan found.
    const std::optional<ContentDigest> digest = ReadFileDigest(plan.path, now);
    if (!digest) return sameIdentity ? 0 : 1;
    return *digest != *state.digest ? 1 : 0;
}

int SaveLayout() {
    if (CurrentLayout() == nullptr || !Engine().CurrentLayoutPath) return InvalidParam;
    const std::string path = *Engine().CurrentLayoutPath;
    return SaveLayoutAs(path.c_str());
}

int RevertLayout(BeforeLayoutReplacedFn beforeReplaced, void* context) {
    if (CurrentLayout() == nullptr || !Engine().CurrentLayoutPath) return InvalidParam;
    // Copied first: the exchange frees the path it is given.
    const std::string path = *Engine().CurrentLayoutPath;
    return ReplaceFromFile(path, false, {beforeReplaced, context});
}

// --- output size -----------------------------------------------------------------------------

int GetLayoutSize(int* width, int* height) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    if (width != nullptr) *width = layout->settings.width;
    if (height != nullptr) *height = layout->settings.height;
    return Ok;
}

int GetLayoutSizeState(int* state) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    if (state != nullptr) *state = layout->GetSizeState();
    return Ok;
}

int SetLayoutSize(int width, int height) {
    const ExactPositionsGuard exact;
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    const int state = layout->GetSizeState();
    if (width < 1) width = 320;
    if (height < 1) height = 240;
    width = std::min(width, MaxLayoutSide);
    height = std::min(height, MaxLayoutSide);
    PushSizeCommand(layout->settings.width, layout->settings.height, width, height);
    layout->settings.width = width;
    layout->settings.height = height;
    if (state == 1 || state == 2) layout->ResetPictureBounds(1);
    layout->RefitWarpCanvases();
    return Ok;
}

int FitLayoutSizeToPictures() {
    const ExactPositionsGuard exact;
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    if (layout->GetSizeState() == 0) return NoPicture;
    const int oldWidth = layout->settings.width;
    const int oldHeight = layout->settings.height;
    layout->ResetPictureBounds(2);
    PushSizeCommand(oldWidth, oldHeight, layout->settings.width, layout->settings.height);
    layout->RefitWarpCanvases();
    return Ok;
}

// --- output settings -------------------------------------------------------------------------

int GetFrameRate(float* fps) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    if (fps != nullptr) *fps = layout->settings.fps;
    return Ok;
}

int SetFrameRate(float fps) {
    Layout* layout = CurrentLayout();
    if (layout == nullptr) return NoLayout;
    if (!(fps > 0.0f && fps <= 99.99f)) fps = 15.0f;
    const float oldFps = layout->settings.fps;
    BeginUndoGroup(UndoTimelineOption);
    PushUndo(std::make_unique<TimelineOptionCommand>(ToInt(OutputSettingId::SettingFps),
                                                     FloatBits(oldFps), FloatBits(fps)));
    // Input movies stay on the frame they show.
    for (int i = 0; i < layout->MorphCount(); ++i) {
        for (int side = 0; side < 2; ++side) {
            const MorphPicture& picture = layout->morphs[i]->Pictures[side];
            if (!picture.IsMovie) continue;
            // Frame f shows start + f / fps: the offset from the start scales.
            const double start = layout->morphs[i]->Options.MovieStartTime[side];
            ShowMovieTime(i, side, start + oldFps * (picture.MovieTime - start) / fps);
            NotifyRefreshViews(ViewRefreshKind::PictureViews, i, side, -1);
        }
    }
    layout->settings.fps = fps;
    return Ok;
}

int GetPlayDirection(int* v) {
    return GetIntSetting(&OutputSettings::direction, v);
}
int SetPlayDirection(int v) {
    return SetIntSetting(kDirection, v);
}
int GetOpenAfterRender(int* v) {
    return GetIntSetting(&OutputSettings::open_after_render, v);
}
int SetOpenAfterRender(int v) {
    return SetIntSetting(kOpenAfterRender, v);
}
int GetQuality(int* v) {
    return GetIntSetting(&OutputSettings::quality, v);
}
int SetQuality(int v) {
    return SetIntSetting(kQuality, v);
}
int GetRenderSpeed(int* v) {
    return GetIntSetting(&OutputSettings::render_speed, v);
}
int SetRenderSpeed(int v) {
    return SetIntSetting(kRenderSpeed, v);
}
int GetLoopCount(int* v) {
    return GetIntSetting(&OutputSettings::loop, v);
}
int SetLoopCount(int v) {
    return SetIntSetting(kLoop, v);
}
int GetEndQuality(int* v) {
    return GetIntSetting(&OutputSettings::endquality, v);
}
int SetEndQuality(int v) {
    return SetIntSetting(kEndQuality, v);
}
int GetWaitForLoad(int* v) {
    return GetIntSetting(&OutputSettings::waitload, v);
}
int SetWaitForLoad(int v) {
    return SetIntSetting(kWaitLoad, v);
}
int GetMakeHtml(int* v) {
    return GetIntSetting(&OutputSettings::makehtml, v);
}
int SetMakeHtml(int v) {
    return SetIntSetting(kMakeHtml, v);
}
int GetMorphAlpha(int* v) {
    return GetIntSetting(&OutputSettings::morph_alpha, v);
}
int SetMorphAlpha(int v) {
    return SetIntSetting(kMorphAlpha, v);
}
int GetAlphaThreshold(int* v) {
    return GetIntSetting(&OutputSettings::treshhold, v);
}
int SetAlphaThreshold(int v) {
    return SetIntSetting(kThreshold, v);
}
int GetOutputType(int* v) {
    return GetIntSetting(&OutputSettings::output, v);
}

int SetOutputType(int type) {
    // QuickTime output is never offered.
    if (type == ToInt(OutputType::OutputQuickTime)) type = ToInt(OutputType::OutputPrompt);
    return SetIntSetting(kOutputType, type);
}

int GetOutputCodec(char* buffer, int* size) {
    return GetTextSetting(&OutputSettings::codec, buffer, size);
}
int SetOutputCodec(const char* codec) {
    return SetTextSetting(ToInt(OutputTextSettingId::SettingCodec), &OutputSettings::codec, codec);
}
int GetOutputFile(char* buffer, int* size) {
    return GetTextSetting(&OutputSettings::file, buffer, size);
}
int SetOutputFile(const char* file) {
    return SetTextSetting(ToInt(OutputTextSettingId::SettingFile), &OutputSettings::file, file);
}
