/*
 * Connects the user interface to the engine's global free functions through the EngineApi
 * interface. RealEngineApi overrides each virtual by forwarding to the global function of the same
 * name, and adapts only at the edges: null C strings become empty std::strings, pixel pointers
 * come back as const, an optional callback becomes a function pointer plus a context pointer, and
 * output settings are gathered into, or spread out from, one OutputSettings struct. CurrentEngine
 * holds the one active EngineApi pointer, which starts at a static RealEngineApi; TheEngine reads
 * it and ScopedEngineApi swaps it for the length of a scope. EngineApi's own helpers for file
 * writing, path resolution, picture bitmaps and fade graphs are defined here too. Some of them go
 * through the active object's overrides and some call the engine directly.
 */
#include "ui/bridge/engine_facade.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/core/beginner_mode.h"
#include "engine/core/engine_core.h"
#include "engine/core/engine_globals.h"
#include "engine/core/file_failure.h"
#include "engine/core/regular_file.h"
#include "engine/document/layout_document.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/dots_clipboard.h"
#include "engine/editing/editing_state.h"
#include "engine/editing/fade_graph_editing.h"
#include "engine/editing/line_editing.h"
#include "engine/model/frame_arithmetic.h"
#include "engine/model/layout.h"
#include "engine/model/layout_control_queries.h"
#include "engine/pictures/morph_properties.h"
#include "engine/pictures/picture_loader.h"
#include "engine/pictures/picture_set.h"
#include "engine/placing/file_state_check.h"
#include "engine/placing/output_path_check.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/swept_folders.h"
#include "engine/text/builtin_language.h"
#include "engine/text/display_texts.h"
#include "engine/text/language_table.h"
#include "engine/timeline/key_frames.h"
#include "engine/timeline/morph_list.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/undo_manager.h"
#include "render/driver/render_agreement.h"
#include "render/driver/render_driver.h"
#include "render/driver/render_files.h"
#include "render/driver/single_frame.h"
#include "render/views/fade_graph.h"
#include "render/views/picture_thumbnail_drawing.h"
#include "render/views/picture_view_drawing.h"
#include "render/views/timeline_thumbnail.h"
#include "render/writers/uncompressed_avi_writer.h"
#include "sharing/requests/submission_checks.h"

// Each EngineApi error constant must equal the engine's constant of the same name, or the build
// fails. This is what lets every wrapper below return the engine's result code untouched, with no
// table translating between two numbering schemes. It also lets a caller compare a wrapper's
// result against EngineApi::...Error directly.
static_assert(EngineApi::NotRegularFileError == NotRegularFileError);
static_assert(EngineApi::TemporaryNamesTakenError == TemporaryNamesTakenError);
static_assert(EngineApi::NewFileSwappedError == NewFileSwappedError);
static_assert(EngineApi::ForeignLinkError == ForeignLinkError);
static_assert(EngineApi::EmptyFileError == EmptyFileError);
static_assert(EngineApi::XmlEndsEarlyError == XmlEndsEarlyError);
static_assert(EngineApi::XmlDamagedError == XmlDamagedError);
static_assert(EngineApi::FolderSwappedError == FolderSwappedError);
static_assert(EngineApi::TargetChangedError == TargetChangedError);
static_assert(EngineApi::BytesNotKeptError == BytesNotKeptError);
static_assert(EngineApi::BytesChangedInPlaceError == BytesChangedInPlaceError);
static_assert(EngineApi::PlacedFileSwappedError == PlacedFileSwappedError);
static_assert(EngineApi::NoLocalStagingError == NoLocalStagingError);
static_assert(EngineApi::PlacedFolderSwappedError == PlacedFolderSwappedError);

namespace {

// Production EngineApi with no data members. Each override passes its arguments unchanged to the
// global engine function of the same name and returns that function's result as is, so any two
// instances behave alike and share the engine's global state. The :: qualifier on every call is
// required: inside a member function an unqualified name finds the member first, so the override
// would call itself instead of the engine. Indices such as morph, side, location, dot and line are
// not range-checked at this layer.
class RealEngineApi final : public EngineApi {
public:
    // These copiers, and the other getters below that take a char buffer and an int* size, pass
    // both pointers straight through, so the convention for filling the buffer and reporting the
    // size is the engine's. QueryEngineText is how this file turns such a getter into a
    // std::string.
    int CopyLanguageText(const char* key, char* buffer, int* size) override {
        return ::CopyLanguageText(key, buffer, size);
    }
    int CopyShortLanguageText(const char* key, char* buffer, int* size) override {
        return ::CopyShortLanguageText(key, buffer, size);
    }
    int CopyLongLanguageText(const char* key, char* buffer, int* size) override {
        return ::CopyLongLanguageText(key, buffer, size);
    }
    // LoadBuiltInLanguage, further down, reaches LoadLanguageText through the virtual, so an
    // installed substitute sees the built-in text through its own override.
    int LoadLanguageFile(const char* path) override { return ::LoadLanguageFile(path); }
    int LoadLanguageText(const char* text) override { return ::LoadLanguageText(text); }

    int IsLayoutOpen() override { return ::IsLayoutOpen(); }
    int IsLayoutUnchanged() override { return ::IsLayoutUnchanged(); }
    // The engine can hand back a null path, and building a std::string from a null pointer is
    // undefined behaviour, so null becomes an empty string. ResolveLayoutName passes this result
    // through GetPathFolder and falls back to the working directory when the folder comes out
    // empty.
    std::string GetLayoutPath() override {
        const char* path = ::GetLayoutPath();
        return path != nullptr ? std::string(path) : std::string();
    }
    // The layout lifecycle calls return the engine's result code unchanged; CloseLayout reports
    // nothing back.
    int NewLayout(int type) override { return ::NewLayout(type); }
    int OpenLayout(const char* path) override { return ::OpenLayout(path); }
    int OpenLayoutFromText(const char* xml) override { return ::OpenLayoutFromText(xml); }
    int OpenLayoutCopy(const char* path) override { return ::OpenLayoutCopy(path); }
    int SaveLayout() override { return ::SaveLayout(); }
    int SaveLayoutAs(const char* path) override { return ::SaveLayoutAs(path); }
    void CloseLayout() override { ::CloseLayout(); }

    int GetBeginnerMode() override { return ::GetBeginnerMode(); }
    void SetBeginnerMode(int flag) override { ::SetBeginnerMode(flag); }
    void TickHighlight() override { ::TickHighlight(); }

    // From here on, most getters return a result code and write their answer through a pointer
    // parameter. This layer writes nothing into those pointers itself, so after a non-Ok result
    // they hold whatever the engine left there, or the caller's earlier value.
    int GetMorphCount() override { return ::GetMorphCount(); }
    int GetMorphType(int morph, int* type) override { return ::GetMorphType(morph, type); }
    int GetPictureViewSize(int morph, int side, int location, int* width, int* height) override {
        return ::GetPictureViewSize(morph, side, location, width, height);
    }
    int GetPictureTitleLong(int morph, int side, int location, char* buffer, int* size) override {
        return ::GetPictureTitleLong(morph, side, location, buffer, size);
    }
    int GetFrameOfKey(int morph, int side, int location, int* frame) override {
        return ::GetFrameOfKey(morph, side, location, frame);
    }
    int SetInputMovieFrame(int morph, int side, int frame) override {
        return ::SetInputMovieFrame(morph, side, frame);
    }
    int GetInputMovieFrame(int morph, int side, int* frame) override {
        return ::GetInputMovieFrame(morph, side, frame);
    }
    int FindNearestMovieKeyFrame(int morph, int side, int frame, int* location) override {
        return ::FindNearestMovieKeyFrame(morph, side, frame, location);
    }
    int SetFocusPicture(int morph, int side, int location) override {
        return ::SetFocusPicture(morph, side, location);
    }

    // Undo and redo entries are addressed by index n and passed straight through. EndEdit is also
    // called by WriteOutputSettings, once, after its whole batch of setters.
    int GetUndoCount() override { return ::GetUndoCount(); }
    int GetRedoCount() override { return ::GetRedoCount(); }
    int GetUndoText(int n, char* buffer, int* size) override {
        return ::GetUndoText(n, buffer, size);
    }
    int GetRedoText(int n, char* buffer, int* size) override {
        return ::GetRedoText(n, buffer, size);
    }
    void PerformUndo(int n) override { ::PerformUndo(n); }
    void PerformRedo(int n) override { ::PerformRedo(n); }
    void EndEdit() override { ::EndEdit(); }

    // ReadOutputSettings and WriteOutputSettings call the global GetLayoutSize and SetLayoutSize
    // directly rather than through these overrides, so a substituted engine's versions are not
    // used by those two methods.
    int GetLayoutSize(int* width, int* height) override { return ::GetLayoutSize(width, height); }
    int GetLayoutSizeState(int* state) override { return ::GetLayoutSizeState(state); }
    int SetLayoutSize(int width, int height) override { return ::SetLayoutSize(width, height); }
    int FitLayoutSizeToPictures() override { return ::FitLayoutSizeToPictures(); }
    int GetTimelineColumnCount() override { return ::GetTimelineColumnCount(); }

    int SetDotFocus(int morph, int side, int location, int dot) override {
        return ::SetDotFocus(morph, side, location, dot);
    }
    int SetLineFocus(int morph, int side, int location, int line) override {
        return ::SetLineFocus(morph, side, location, line);
    }
    void ClearDotSelection() override { ::ClearDotSelection(); }
    void ClearLineSelection() override { ::ClearLineSelection(); }

    // The per-morph display options come as Get/Set pairs with int flags and separate int colour
    // channels. Values are forwarded without clamping or folding to 0 or 1, unlike
    // WriteOutputSettings, which folds its yes/no fields before they reach the engine.
    int GetMorphFrames(int morph, int* frames) override { return ::GetMorphFrames(morph, frames); }
    int SetMorphFrames(int morph, int frames) override { return ::SetMorphFrames(morph, frames); }
    int GetMorphHoldFrames(int morph, int side, int* frames) override {
        return ::GetMorphHoldFrames(morph, side, frames);
    }
    int SetMorphHoldFrames(int morph, int side, int frames) override {
        return ::SetMorphHoldFrames(morph, side, frames);
    }
    int GetMorphDrawPicture(int morph, int side, int* on) override {
        return ::GetMorphDrawPicture(morph, side, on);
    }
    int SetMorphDrawPicture(int morph, int side, int on) override {
        return ::SetMorphDrawPicture(morph, side, on);
    }
    int GetMorphDrawDots(int morph, int* on) override { return ::GetMorphDrawDots(morph, on); }
    int SetMorphDrawDots(int morph, int on) override { return ::SetMorphDrawDots(morph, on); }
    int GetMorphDrawLines(int morph, int* on) override { return ::GetMorphDrawLines(morph, on); }
    int SetMorphDrawLines(int morph, int on) override { return ::SetMorphDrawLines(morph, on); }
    int GetMorphDrawTriangles(int morph, int* on) override {
        return ::GetMorphDrawTriangles(morph, on);
    }
    int SetMorphDrawTriangles(int morph, int on) override {
        return ::SetMorphDrawTriangles(morph, on);
    }
    int GetMorphBackgroundColor(int morph, int* r, int* g, int* b) override {
        return ::GetMorphBackgroundColor(morph, r, g, b);
    }
    int SetMorphBackgroundColor(int morph, int r, int g, int b) override {
        return ::SetMorphBackgroundColor(morph, r, g, b);
    }
    int GetMorphSmooth(int morph, int* on) override { return ::GetMorphSmooth(morph, on); }
    int SetMorphSmooth(int morph, int on) override { return ::SetMorphSmooth(morph, on); }
    int GetMorphHideCornerDots(int morph, int* on) override {
        return ::GetMorphHideCornerDots(morph, on);
    }
    int SetMorphHideCornerDots(int morph, int on) override {
        return ::SetMorphHideCornerDots(morph, on);
    }
    int GetMorphCompositeAmount(int morph, float* percent) override {
        return ::GetMorphCompositeAmount(morph, percent);
    }
    int SetMorphCompositeAmount(int morph, float percent) override {
        return ::SetMorphCompositeAmount(morph, percent);
    }
    int GetMorphName(int morph, char* buffer, int* size) override {
        return ::GetMorphName(morph, buffer, size);
    }
    int ComparePictureAspect(int morph, int side) override {
        return ::ComparePictureAspect(morph, side);
    }
    int GetPictureBounds(int morph, int side, int* x1, int* y1, int* x2, int* y2) override {
        return ::GetPictureBounds(morph, side, x1, y1, x2, y2);
    }
    int SetPictureBounds(int morph, int side, int x1, int y1, int x2, int y2) override {
        return ::SetPictureBounds(morph, side, x1, y1, x2, y2);
    }
    int GetPictureDotBorder(int morph, int side, int* border) override {
        return ::GetPictureDotBorder(morph, side, border);
    }
    int SetPictureDotBorder(int morph, int side, int border) override {
        return ::SetPictureDotBorder(morph, side, border);
    }
    int GetPictureFitRect(int morph, int side, int fit, int hAlign, int vAlign, int* x1, int* y1,
                          int* x2, int* y2) override {
        return ::GetPictureFitRect(morph, side, fit, hAlign, vAlign, x1, y1, x2, y2);
    }
    // The engine writes its pixel pointer into a local mutable pointer, which is then published
    // through the interface's const parameter. Because out starts as nullptr and is copied back on
    // every path, *pixels is set even when the render fails: to whatever the engine stored, or to
    // null if it stored nothing. Width and height go straight through.
    int RenderPicturePreview(int morph, int side, int* width, int* height, bool keepAspect,
                             const uint32_t** pixels) override {
        uint32_t* out = nullptr;
        const int result = ::RenderPicturePreview(morph, side, width, height, keepAspect, &out);
        *pixels = out;
        return result;
    }
    double GetInputMovieLength(int morph, int side) override {
        return ::GetInputMovieLength(morph, side);
    }
    int GetInputMovieTime(int morph, int side, double* seconds) override {
        return ::GetInputMovieTime(morph, side, seconds);
    }
    int SetInputMovieTime(int morph, int side, double seconds) override {
        return ::SetInputMovieTime(morph, side, seconds);
    }
    int GetInputMovieStartTime(int morph, int side, float* seconds) override {
        return ::GetInputMovieStartTime(morph, side, seconds);
    }
    int SetInputMovieStartTime(int morph, int side, float seconds) override {
        return ::SetInputMovieStartTime(morph, side, seconds);
    }
    int GetKeyFrameLocations(int morph, int side, int* count, int* locations) override {
        return ::GetKeyFrameLocations(morph, side, count, locations);
    }

    int GetDotCount(int morph) override { return ::GetDotCount(morph); }
    int CountFadeGraphGroups(int morph, int count, const int* dots, int* groups,
                             int* keyFrames) override {
        return ::CountFadeGraphGroups(morph, count, dots, groups, keyFrames);
    }
    int GetFadeGraphGroups(int morph, int count, const int* dots, int* groupOfDot) override {
        return ::GetFadeGraphGroups(morph, count, dots, groupOfDot);
    }
    int GetDotFadeGraph(int morph, int dot, float* locations, int* fadeTypes,
                        float* fades) override {
        return ::GetDotFadeGraph(morph, dot, locations, fadeTypes, fades);
    }
    int SetDotsFadeGraph(int morph, int count, const int* dots, int* fadeTypes,
                         float* fades) override {
        return ::SetDotsFadeGraph(morph, count, dots, fadeTypes, fades);
    }

    void GetLineFocus(int* morph, int* side, int* location, int* line) override {
        ::GetLineFocus(morph, side, location, line);
    }
    int GetLineSelectionCount(int* morph, int* side, int* location) override {
        return ::GetLineSelectionCount(morph, side, location);
    }
    int GetSelectedLines(int* lines) override { return ::GetSelectedLines(lines); }
    int AreAllDotsSelected(int morph, int side, int location) override {
        return ::AreAllDotsSelected(morph, side, location);
    }
    int AreAllLinesSelected(int morph, int side, int location) override {
        return ::AreAllLinesSelected(morph, side, location);
    }
    int SelectAllDots(int morph, int side, int location) override {
        return ::SelectAllDots(morph, side, location);
    }
    int SelectAllLines(int morph, int side, int location) override {
        return ::SelectAllLines(morph, side, location);
    }
    int ToggleDotSelection(int morph, int side, int location, int dot) override {
        return ::ToggleDotSelection(morph, side, location, dot);
    }
    int ToggleLineSelection(int morph, int side, int location, int line) override {
        return ::ToggleLineSelection(morph, side, location, line);
    }
    int SetLineHover(int morph, int side, int location, int line) override {
        return ::SetLineHover(morph, side, location, line);
    }
    int GetLineDots(int morph, int line, int* dot1, int* dot2) override {
        return ::GetLineDots(morph, line, dot1, dot2);
    }
    int GetDotColor(int morph, int dot, int* r, int* g, int* b) override {
        return ::GetDotColor(morph, dot, r, g, b);
    }
    int GetDotOpacity(int morph, int dot, int* opacity) override {
        return ::GetDotOpacity(morph, dot, opacity);
    }
    int GetDotStyle(int morph, int dot, int* style) override {
        return ::GetDotStyle(morph, dot, style);
    }
    int GetDotSize(int morph, int dot, int* size) override {
        return ::GetDotSize(morph, dot, size);
    }
    int SetDotColor(int morph, int dot, int r, int g, int b) override {
        return ::SetDotColor(morph, dot, r, g, b);
    }
    int SetDotOpacity(int morph, int dot, int opacity) override {
        return ::SetDotOpacity(morph, dot, opacity);
    }
    int SetDotStyle(int morph, int dot, int style) override {
        return ::SetDotStyle(morph, dot, style);
    }
    int SetDotSize(int morph, int dot, int size) override { return ::SetDotSize(morph, dot, size); }
    int NextDotColor(int morph, int dot) override { return ::NextDotColor(morph, dot); }
    int PrevDotColor(int morph, int dot) override { return ::PrevDotColor(morph, dot); }
    int NextDotStyle(int morph, int dot) override { return ::NextDotStyle(morph, dot); }
    int PrevDotStyle(int morph, int dot) override { return ::PrevDotStyle(morph, dot); }
    int GetLineColor(int morph, int line, int* r, int* g, int* b) override {
        return ::GetLineColor(morph, line, r, g, b);
    }
    int GetLineOpacity(int morph, int line, int* opacity) override {
        return ::GetLineOpacity(morph, line, opacity);
    }
    int GetLineSize(int morph, int line, int* size) override {
        return ::GetLineSize(morph, line, size);
    }
    int SetLineColor(int morph, int line, int r, int g, int b) override {
        return ::SetLineColor(morph, line, r, g, b);
    }
    int SetLineOpacity(int morph, int line, int opacity) override {
        return ::SetLineOpacity(morph, line, opacity);
    }
    int SetLineSize(int morph, int line, int size) override {
        return ::SetLineSize(morph, line, size);
    }
    int NextLineColor(int morph, int line) override { return ::NextLineColor(morph, line); }
    int PrevLineColor(int morph, int line) override { return ::PrevLineColor(morph, line); }
    int CutDots(int morph, int side, int location, int count, const int* dots) override {
        return ::CutDots(morph, side, location, count, dots);
    }
    int CopyDots(int morph, int side, int location, int count, const int* dots) override {
        return ::CopyDots(morph, side, location, count, dots);
    }
    int CutLines(int morph, int side, int location, int count, const int* lines) override {
        return ::CutLines(morph, side, location, count, lines);
    }
    int CopyLines(int morph, int side, int location, int count, const int* lines) override {
        return ::CopyLines(morph, side, location, count, lines);
    }
    int GetClipboardKind() override { return ::GetClipboardKind(); }
    int PasteDots(int morph, int side, int location, int count, const int* dots,
                  int select) override {
        return ::PasteDots(morph, side, location, count, dots, select);
    }
    int PasteLines(int morph, int side, int location, int count, const int* lines,
                   int select) override {
        return ::PasteLines(morph, side, location, count, lines, select);
    }
    int DeleteDot(int morph, int side, int location, int dot) override {
        return ::DeleteDot(morph, side, location, dot);
    }
    int DeleteDots(int morph, int side, int location, int count, const int* dots) override {
        return ::DeleteDots(morph, side, location, count, dots);
    }
    int DeleteLine(int morph, int side, int location, int line) override {
        return ::DeleteLine(morph, side, location, line);
    }
    int DeleteLines(int morph, int side, int location, int count, const int* lines) override {
        return ::DeleteLines(morph, side, location, count, lines);
    }
    int InterpolateKeyFrameDot(int morph, int side, int location, int startLocation,
                               int endLocation, int dot) override {
        return ::InterpolateKeyFrameDot(morph, side, location, startLocation, endLocation, dot);
    }
    int InterpolateKeyFrameDots(int morph, int side, int location, int startLocation,
                                int endLocation, int count, const int* dots) override {
        return ::InterpolateKeyFrameDots(morph, side, location, startLocation, endLocation, count,
                                         dots);
    }
    int ResetDotsFadeGraph(int morph, int count, const int* dots, int preset) override {
        return ::ResetDotsFadeGraph(morph, count, dots, preset);
    }
    int HasPictureFile(int morph, int side) override { return ::HasPictureFile(morph, side); }
    int GetUnloadedPictureName(int morph, int side, char* buffer, int* size) override {
        return ::GetUnloadedPictureName(morph, side, buffer, size);
    }
    // Returns the engine's list by value, so the caller owns its own vector.
    std::vector<std::string> UnloadedPicturePaths() override { return ::UnloadedPicturePaths(); }
    int GetMorphDotsInPictures(int morph, int* on) override {
        return ::GetMorphDotsInPictures(morph, on);
    }
    int SetMorphDotsInPictures(int morph, int on) override {
        return ::SetMorphDotsInPictures(morph, on);
    }
    int GetMorphLinesInPictures(int morph, int* on) override {
        return ::GetMorphLinesInPictures(morph, on);
    }
    int SetMorphLinesInPictures(int morph, int on) override {
        return ::SetMorphLinesInPictures(morph, on);
    }
    int GetMorphTrianglesInPictures(int morph, int* on) override {
        return ::GetMorphTrianglesInPictures(morph, on);
    }
    int SetMorphTrianglesInPictures(int morph, int on) override {
        return ::SetMorphTrianglesInPictures(morph, on);
    }
    int GetMorphDotScheme(int morph, int* scheme) override {
        return ::GetMorphDotScheme(morph, scheme);
    }
    int SetMorphDotScheme(int morph, int scheme) override {
        return ::SetMorphDotScheme(morph, scheme);
    }
    int GetMorphDotColor(int morph, int* r, int* g, int* b) override {
        return ::GetMorphDotColor(morph, r, g, b);
    }
    int SetMorphDotColor(int morph, int r, int g, int b) override {
        return ::SetMorphDotColor(morph, r, g, b);
    }
    int GetMorphDotOpacity(int morph, int* opacity) override {
        return ::GetMorphDotOpacity(morph, opacity);
    }
    int SetMorphDotOpacity(int morph, int opacity) override {
        return ::SetMorphDotOpacity(morph, opacity);
    }
    int GetMorphDotStyle(int morph, int* style) override {
        return ::GetMorphDotStyle(morph, style);
    }
    int SetMorphDotStyle(int morph, int style) override { return ::SetMorphDotStyle(morph, style); }
    int GetMorphDotSize(int morph, int* size) override { return ::GetMorphDotSize(morph, size); }
    int SetMorphDotSize(int morph, int size) override { return ::SetMorphDotSize(morph, size); }
    int GetMorphLineScheme(int morph, int* scheme) override {
        return ::GetMorphLineScheme(morph, scheme);
    }
    int SetMorphLineScheme(int morph, int scheme) override {
        return ::SetMorphLineScheme(morph, scheme);
    }
    int GetMorphLineColor(int morph, int* r, int* g, int* b) override {
        return ::GetMorphLineColor(morph, r, g, b);
    }
    int SetMorphLineColor(int morph, int r, int g, int b) override {
        return ::SetMorphLineColor(morph, r, g, b);
    }
    int GetMorphLineOpacity(int morph, int* opacity) override {
        return ::GetMorphLineOpacity(morph, opacity);
    }
    int SetMorphLineOpacity(int morph, int opacity) override {
        return ::SetMorphLineOpacity(morph, opacity);
    }
    int GetMorphLineSize(int morph, int* size) override { return ::GetMorphLineSize(morph, size); }
    int SetMorphLineSize(int morph, int size) override { return ::SetMorphLineSize(morph, size); }
    int GetMorphTriangleScheme(int morph, int* scheme) override {
        return ::GetMorphTriangleScheme(morph, scheme);
    }
    int SetMorphTriangleScheme(int morph, int scheme) override {
        return ::SetMorphTriangleScheme(morph, scheme);
    }
    int GetMorphTriangleColor(int morph, int* r, int* g, int* b) override {
        return ::GetMorphTriangleColor(morph, r, g, b);
    }
    int SetMorphTriangleColor(int morph, int r, int g, int b) override {
        return ::SetMorphTriangleColor(morph, r, g, b);
    }
    int GetMorphTriangleOpacity(int morph, int* opacity) override {
        return ::GetMorphTriangleOpacity(morph, opacity);
    }
    int SetMorphTriangleOpacity(int morph, int opacity) override {
        return ::SetMorphTriangleOpacity(morph, opacity);
    }
    int GetMorphTriangleSize(int morph, int* size) override {
        return ::GetMorphTriangleSize(morph, size);
    }
    int SetMorphTriangleSize(int morph, int size) override {
        return ::SetMorphTriangleSize(morph, size);
    }

    // Lets a std::function hook run while the engine reverts the layout, by adapting it to the
    // engine's C-style callback of a plain function pointer plus a void* context.
    int RevertLayout(const std::function<void()>& beforeReplaced) override {
        // An empty function takes the overload with no hook. Invoking an empty std::function
        // throws std::bad_function_call, so the engine is never handed one to call.
        if (!beforeReplaced) return ::RevertLayout();
        // The hook is copied into a local so that its address can serve as the context pointer.
        // That copy lives only until RevertLayout returns, so the engine must run the callback
        // during the call, if at all, and must not keep the pointer afterwards.
        std::function<void()> hook = beforeReplaced;
        // A lambda with no captures converts to a plain function pointer that the engine can store
        // and call. It casts the context back to the std::function and invokes it.
        return ::RevertLayout(
            [](void* context) { (*static_cast<std::function<void()>*>(context))(); }, &hook);
    }
    // Replaces the base PlanLayoutSave, which only plans the bare path, with the engine's own
    // planner. The PlannedFile returned here is the type that AgreeToLayoutSave and
    // IsLayoutFileChanged take back.
    PlannedFile PlanLayoutSave(const char* path) override { return ::PlanLayoutSave(path); }
    void AgreeToLayoutSave(const PlannedFile& plan) override { ::AgreeToLayoutSave(plan); }
    int IsLayoutFileChanged(const PlannedFile& plan) override {
        return ::IsLayoutFileChanged(plan);
    }
    // failure is a local FileFailure object, so moving the path out of it leaves the recorded
    // failure untouched, and a later call still sees the same path. All four out pointers are
    // written on every call, so none of them may be null.
    void GetFileFailure(std::string* path, int* error, int64_t* linkOwner, int* line) override {
        FileFailure failure = LastFileFailure();
        *path = std::move(failure.path);
        *error = failure.error;
        *linkOwner = failure.linkOwner;
        *line = failure.line;
    }
    // Each of these small getters calls LastFileFailure afresh and reads a single field. If a new
    // failure is recorded between two of them, their answers come from different failures.
    std::string GetFileFailureStagingFolder() override { return LastFileFailure().stagedIn; }
    bool IsFileFailureFolderRefusal() override { return LastFileFailure().folderRefusedNewFile; }
    // Moves both strings out of a local copy, in the same way GetFileFailure does, so the recorded
    // failure keeps them.
    void GetFileFailureServerGone(std::string* hiddenLeftIn, std::string* mayBeLost) override {
        FileFailure failure = LastFileFailure();
        *hiddenLeftIn = std::move(failure.hiddenLeftIn);
        *mayBeLost = std::move(failure.mayBeLost);
    }
    bool IsFileFailureAfterItsName() override { return LastFileFailure().afterItsName; }
    double GetRequiredVersion() override { return ::GetRequiredVersion(); }
    int GetLayoutControlFlags() override { return ::GetLayoutControlFlags(); }
    int GetControlMessages(int* count, int* triggers, int* windows, int* messages,
                           int* datas) override {
        return ::GetControlMessages(count, triggers, windows, messages, datas);
    }
    int IsInputMovie(int morph, int side) override { return ::IsInputMovie(morph, side); }
    // Callers can treat an empty result as nothing to show, whether the engine had no message or
    // only left the success word behind.
    std::string GetEngineMessage() override {
        const std::string message = ::LastEngineMessage();
        // The picture loader leaves this word behind a load that went well.
        return message == "<success>" ? std::string() : message;
    }
    void ClearEngineMessage() override { ::SetLastEngineMessage(""); }
    // The engine reports its reason as a C string that may be null, and null becomes an empty
    // message. *message is assigned on every path, success included, so the caller's previous text
    // never survives the call.
    int LoadPicture(int morph, int side, const char* path, std::string* message) override {
        const char* reason = nullptr;
        const int result = ::LoadPicture(morph, side, path, &reason);
        *message = reason != nullptr ? reason : "";
        return result;
    }
    int GetPictureOpenFilter(char* buffer, int* size) override {
        return ::GetPictureOpenFilter(buffer, size);
    }
    int GetTotalFrameCount() override { return ::GetTotalFrameCount(); }
    int GetMorphFrameCount(int morph) override { return ::GetMorphFrameCount(morph); }
    int GlobalFrameToMorphFrame(int global, int* morph, int* frame) override {
        return ::GlobalFrameToMorphFrame(global, morph, frame);
    }
    int MorphFrameToGlobalFrame(int morph, int frame, int skipStartHold) override {
        return ::MorphFrameToGlobalFrame(morph, frame, skipStartHold);
    }
    int GetFrameRate(float* fps) override { return ::GetFrameRate(fps); }
    int GetPlayDirection(int* direction) override { return ::GetPlayDirection(direction); }
    int GetLoopCount(int* loop) override { return ::GetLoopCount(loop); }
    int GetPictureTitleShort(int morph, int side, int location, char* buffer, int* size) override {
        return ::GetPictureTitleShort(morph, side, location, buffer, size);
    }
    int GetPictureZoomText(int morph, int side, int location, char* buffer, int* size) override {
        return ::GetPictureZoomText(morph, side, location, buffer, size);
    }
    int SetPictureZoomText(int morph, int side, int location, const char* text) override {
        return ::SetPictureZoomText(morph, side, location, text);
    }
    int GetFitZoomText(int morph, int side, int location, int width, int height, char* buffer,
                       int* size) override {
        return ::GetFitZoomText(morph, side, location, width, height, buffer, size);
    }
    // Same pointer hand-off as RenderPicturePreview. x and y are in-out pointers and pass through
    // unchanged; *pixels is written even on failure.
    int RenderPictureView(int morph, int side, int location, int* x, int* y, int* width,
                          int* height, const uint32_t** pixels) override {
        uint32_t* out = nullptr;
        const int result = ::RenderPictureView(morph, side, location, x, y, width, height, &out);
        *pixels = out;
        return result;
    }
    // The region, the speed, and the useOptions, dots, lines and triangles switches are forwarded
    // as given. The pixel pointer is published through the const parameter on every path, as in
    // the other render wrappers.
    int RenderLayoutFrame(int frame, int* width, int* height, int x, int y, int regionWidth,
                          int regionHeight, int useOptions, int speed, int dots, int lines,
                          int triangles, const uint32_t** pixels) override {
        uint32_t* out = nullptr;
        const int result =
            ::RenderLayoutFrame(frame, width, height, x, y, regionWidth, regionHeight, useOptions,
                                speed, dots, lines, triangles, &out);
        *pixels = out;
        return result;
    }
    // The timeline column index is forwarded unchecked. The pixel pointer is handled as in
    // RenderPicturePreview, so *pixels is set even when the thumbnail fails.
    int RenderTimelineThumbnail(int column, int* width, int* height,
                                const uint32_t** pixels) override {
        uint32_t* out = nullptr;
        const int result = ::RenderTimelineThumbnail(column, width, height, &out);
        *pixels = out;
        return result;
    }
    double FrameToSeconds(int frame) override { return ::FrameToSeconds(frame); }
    double GetTotalDuration() override { return ::GetTotalDuration(); }
    int GetTimelineColumn(int column, int* morph, int* picture, int* location,
                          int* frame) override {
        return ::GetTimelineColumn(column, morph, picture, location, frame);
    }
    // Writes all three results through its pointers and returns no result code, so the caller has
    // no failure to check.
    void LayoutTimelineColumns(int cellWidth, int gap, int thumbnailSize, int* totalWidth,
                               int* morphLeft, int* morphWidth) override {
        ::LayoutTimelineColumns(cellWidth, gap, thumbnailSize, totalWidth, morphLeft, morphWidth);
    }
    int GetTimelineColumnLabel(int column, char* buffer, int* size) override {
        return ::GetTimelineColumnLabel(column, buffer, size);
    }
    int GetShowMorphFrames() override { return ::GetShowMorphFrames(); }
    int GetShowKeyFrames() override { return ::GetShowKeyFrames(); }
    void SetShowMorphFrames(int flag) override { ::SetShowMorphFrames(flag); }
    void SetShowKeyFrames(int flag) override { ::SetShowKeyFrames(flag); }
    int InsertMorph(int index, int type) override { return ::InsertMorph(index, type); }
    int DeleteMorph(int index) override { return ::DeleteMorph(index); }
    int SetMorphType(int index, int type) override { return ::SetMorphType(index, type); }
    int CreateKeyFrame(int morph, int side, float percent) override {
        return ::CreateKeyFrame(morph, side, percent);
    }
    int CreateKeyFrameAtFrame(int morph, int side, int frame) override {
        return ::CreateKeyFrameAtFrame(morph, side, frame);
    }
    int DeleteKeyFrame(int morph, int side, int location) override {
        return ::DeleteKeyFrame(morph, side, location);
    }
    int HitTestDot(int morph, int side, int location, float x, float y) override {
        return ::HitTestDot(morph, side, location, x, y);
    }
    int AddDot(int morph, int side, int location, float x, float y) override {
        return ::AddDot(morph, side, location, x, y);
    }
    int GetDotViewPosition(int morph, int side, int location, int dot, float* x,
                           float* y) override {
        return ::GetDotViewPosition(morph, side, location, dot, x, y);
    }
    int SetDotHover(int morph, int side, int location, int dot) override {
        return ::SetDotHover(morph, side, location, dot);
    }
    int SelectDot(int morph, int side, int location, int dot) override {
        return ::SelectDot(morph, side, location, dot);
    }
    int DeselectDot(int morph, int side, int location, int dot) override {
        return ::DeselectDot(morph, side, location, dot);
    }
    int IsDotSelected(int morph, int side, int location, int dot) override {
        return ::IsDotSelected(morph, side, location, dot);
    }
    int GetDotSelectionCount(int* morph, int* side, int* location) override {
        return ::GetDotSelectionCount(morph, side, location);
    }
    int GetSelectedDots(int* dots) override { return ::GetSelectedDots(dots); }
    void GetDotFocus(int* morph, int* side, int* location, int* dot) override {
        ::GetDotFocus(morph, side, location, dot);
    }
    int MoveDot(int morph, int side, int location, int dot, float x, float y) override {
        return ::MoveDot(morph, side, location, dot, x, y);
    }
    int MoveDots(int morph, int side, int location, int count, const int* dots, const float* xs,
                 const float* ys) override {
        return ::MoveDots(morph, side, location, count, dots, xs, ys);
    }
    int SelectDotsInRect(int morph, int side, int location, float x, float y, float width,
                         float height) override {
        return ::SelectDotsInRect(morph, side, location, x, y, width, height);
    }
    int AddDotsInRect(int morph, int side, int location, float x, float y, float width,
                      float height) override {
        return ::AddDotsInRect(morph, side, location, x, y, width, height);
    }
    int ToggleDotsInRect(int morph, int side, int location, float x, float y, float width,
                         float height) override {
        return ::ToggleDotsInRect(morph, side, location, x, y, width, height);
    }
    void TickFocusHighlight() override { ::TickFocusHighlight(); }

    int FindNearestDot(int morph, int side, int location, float x, float y) override {
        return ::FindNearestDot(morph, side, location, x, y);
    }
    void GetDotHover(int* morph, int* side, int* location, int* dot) override {
        ::GetDotHover(morph, side, location, dot);
    }
    int MoveDotFocus(int morph, int side, int location, int dx, int dy) override {
        return ::MoveDotFocus(morph, side, location, dx, dy);
    }
    int HitTestLine(int morph, int side, int location, float x, float y) override {
        return ::HitTestLine(morph, side, location, x, y);
    }
    void GetLineHover(int* morph, int* side, int* location, int* line) override {
        ::GetLineHover(morph, side, location, line);
    }
    int MoveLineFocus(int morph, int side, int location, int dx, int dy) override {
        return ::MoveLineFocus(morph, side, location, dx, dy);
    }
    int SelectLine(int morph, int side, int location, int line) override {
        return ::SelectLine(morph, side, location, line);
    }
    int DeselectLine(int morph, int side, int location, int line) override {
        return ::DeselectLine(morph, side, location, line);
    }
    int IsLineSelected(int morph, int side, int location, int line) override {
        return ::IsLineSelected(morph, side, location, line);
    }
    int GetDotsOfLines(int morph, int count, const int* lines, int* size, int* dots) override {
        return ::GetDotsOfLines(morph, count, lines, size, dots);
    }
    int MoveLine(int morph, int side, int location, int line, const int* dots, const float* xs,
                 const float* ys) override {
        return ::MoveLine(morph, side, location, line, dots, xs, ys);
    }
    int MoveLines(int morph, int side, int location, int lineCount, const int* lines, int dotCount,
                  const int* dots, const float* xs, const float* ys) override {
        return ::MoveLines(morph, side, location, lineCount, lines, dotCount, dots, xs, ys);
    }
    int SelectLinesInRect(int morph, int side, int location, float x, float y, float width,
                          float height) override {
        return ::SelectLinesInRect(morph, side, location, x, y, width, height);
    }
    int AddLinesInRect(int morph, int side, int location, float x, float y, float width,
                       float height) override {
        return ::AddLinesInRect(morph, side, location, x, y, width, height);
    }
    int ToggleLinesInRect(int morph, int side, int location, float x, float y, float width,
                          float height) override {
        return ::ToggleLinesInRect(morph, side, location, x, y, width, height);
    }
    int AddLine(int morph, int side, int location, int dot1, int dot2) override {
        return ::AddLine(morph, side, location, dot1, dot2);
    }
    int AddDotForLine(int morph, int side, int location, float x, float y) override {
        return ::AddDotForLine(morph, side, location, x, y);
    }

    int FindNextKeyFrame(int morph, int* picture, int* location) override {
        return ::FindNextKeyFrame(morph, picture, location);
    }
    int FindPreviousKeyFrame(int morph, int* picture, int* location) override {
        return ::FindPreviousKeyFrame(morph, picture, location);
    }
    int GetNextKeyFrame(int morph, int side, int* location) override {
        return ::GetNextKeyFrame(morph, side, location);
    }
    int GetPrevKeyFrame(int morph, int side, int* location) override {
        return ::GetPrevKeyFrame(morph, side, location);
    }
    int KeyFrameExists(int morph, int side, int location) override {
        return ::KeyFrameExists(morph, side, location);
    }
    int KeyFrameExistsAtFrame(int morph, int side, int frame) override {
        return ::KeyFrameExistsAtFrame(morph, side, frame);
    }
    int ClampKeyLocation(int morph, int atEnd, int location) override {
        return ::ClampKeyLocation(morph, atEnd, location);
    }
    // The output getters are also read by ReadOutputSettings, which calls the globals directly and
    // fetches the codec and file through QueryEngineText.
    int GetOutputType(int* type) override { return ::GetOutputType(type); }
    int GetOutputFile(char* buffer, int* size) override { return ::GetOutputFile(buffer, size); }
    int GetOutputCodec(char* buffer, int* size) override { return ::GetOutputCodec(buffer, size); }
    int GetOutputTypeText(int type, char* buffer, int* size) override {
        return ::GetOutputTypeText(type, buffer, size);
    }
    int GetOutputTypes(int type, int* count, int* types) override {
        return ::GetOutputTypes(type, count, types);
    }
    int GetOutputFileCount() override { return ::GetOutputFileCount(); }
    int GetOutputFileName(int index, char* buffer, int* size) override {
        return ::GetOutputFileName(index, buffer, size);
    }
    int GetOpenAfterRender(int* value) override { return ::GetOpenAfterRender(value); }
    int MakeThumbnail(int globalFrame, const char* path) override {
        return ::MakeThumbnail(globalFrame, path);
    }
    // The size comes back as the return value, and tooLarge is written through its pointer; both
    // go straight through.
    int GetSubmissionSize(int* tooLarge) override { return ::GetSubmissionSize(tooLarge); }
    int RenderLayoutToFile(int type, const char* path, const char* codec) override {
        return ::RenderLayoutToFile(type, path, codec);
    }
    int RenderFrameToFile(int globalFrame, int type, const char* path, const char* codec) override {
        return ::RenderFrameToFile(globalFrame, type, path, codec);
    }
    void ClearFileFailure() override { ::ClearFileFailure(); }
    // Replaces the base version, which ignores type and wholeLayout and plans only the given path,
    // with the engine's planner, which receives all three arguments.
    std::vector<PlannedFile> PlanRenderFiles(int type, const char* path,
                                             bool wholeLayout) override {
        return ::PlanRenderFiles(type, path, wholeLayout);
    }
    void AgreeToRenderFiles(const std::vector<PlannedFile>& plan) override {
        ::AgreeToRenderFiles(plan);
    }
    // All three return by value, so every call yields a separate vector that the caller can keep
    // or change freely.
    std::vector<PlacedFile> PlacedRenderFiles() override { return ::PlacedRenderFiles(); }
    std::vector<std::string> KeptRenderFiles() override { return ::KeptRenderFiles(); }
    std::vector<std::string> UncheckedRenderFiles() override { return ::UncheckedRenderFiles(); }
    // CurrentLayout may return null. In that case a value-initialised UncompressedAviFit is
    // returned instead of dereferencing the null pointer.
    UncompressedAviFit CheckUncompressedAviFit() override {
        const Layout* layout = CurrentLayout();
        return layout != nullptr ? ::CheckUncompressedAviFit(*layout) : UncompressedAviFit{};
    }
    void InitEngine() override { ::InitEngine(); }
    void ShutdownEngine() override { ::ShutdownEngine(); }
    void SetMovieFileFilters(const char* text) override { ::SetMovieFileFilters(text); }
    // Gathers every render and output setting into one OutputSettings, using one engine getter per
    // field. Fields that a getter fills directly receive whatever that getter writes, and the two
    // text fields come through QueryEngineText. Each yes/no field is read into a scratch int and
    // stored only when its getter returns Ok, folded to 0 or 1; otherwise the field keeps its
    // value from OutputSettings' own initialisation.
    OutputSettings ReadOutputSettings() override {
        OutputSettings s;
        ::GetLayoutSize(&s.width, &s.height);
        ::GetOutputType(&s.output);
        // QueryEngineText takes a callable of (char*, int*) that returns int, so each engine
        // getter is wrapped in a lambda. The :: prefix again reaches the engine function rather
        // than this class's member of the same name.
        QueryEngineText([](char* b, int* n) { return ::GetOutputCodec(b, n); }, &s.codec);
        QueryEngineText([](char* b, int* n) { return ::GetOutputFile(b, n); }, &s.file);
        // flag is reset to 0 before every query, so a getter that fails without writing cannot
        // pass on the previous flag's value. For example, a GetMakeHtml value of 4 is stored as 1,
        // and a failing GetMorphAlpha leaves morph_alpha as constructed.
        int flag = 0;
        if (::GetMakeHtml(&flag) == Ok) s.makehtml = flag != 0 ? 1 : 0;
        flag = 0;
        if (::GetOpenAfterRender(&flag) == Ok) s.open_after_render = flag != 0 ? 1 : 0;
        flag = 0;
        if (::GetMorphAlpha(&flag) == Ok) s.morph_alpha = flag != 0 ? 1 : 0;
        ::GetAlphaThreshold(&s.treshhold);
        ::GetQuality(&s.quality);
        ::GetEndQuality(&s.endquality);
        ::GetRenderSpeed(&s.render_speed);
        ::GetFrameRate(&s.fps);
        ::GetPlayDirection(&s.direction);
        ::GetLoopCount(&s.loop);
        flag = 0;
        if (::GetWaitForLoad(&flag) == Ok) s.waitload = flag != 0 ? 1 : 0;
        return s;
    }
    // Pushes a whole OutputSettings back into the engine in a fixed order: output type, codec and
    // file first, layout size in the middle, then alpha, quality, speed and timing. Every yes/no
    // field is folded to 0 or 1, so a stored 2 reaches the engine as 1. Setter results are not
    // inspected, and a failing setter does not stop the rest. EndEdit runs once, after all fifteen
    // setters, rather than after each one.
    void WriteOutputSettings(const OutputSettings& s) override {
        ::SetOutputType(s.output);
        ::SetOutputCodec(s.codec.c_str());
        ::SetOutputFile(s.file.c_str());
        ::SetMakeHtml(s.makehtml != 0 ? 1 : 0);
        ::SetOpenAfterRender(s.open_after_render != 0 ? 1 : 0);
        ::SetLayoutSize(s.width, s.height);
        ::SetMorphAlpha(s.morph_alpha != 0 ? 1 : 0);
        ::SetAlphaThreshold(s.treshhold);
        ::SetQuality(s.quality);
        ::SetEndQuality(s.endquality);
        ::SetRenderSpeed(s.render_speed);
        ::SetFrameRate(s.fps);
        ::SetPlayDirection(s.direction);
        ::SetLoopCount(s.loop);
        ::SetWaitForLoad(s.waitload != 0 ? 1 : 0);
        ::EndEdit();
    }
};

// Holds the single process-wide pointer that TheEngine reads and ScopedEngineApi replaces.
EngineApi*& CurrentEngine() {
    // Function-local statics are built on the first call, and C++ makes that initialisation
    // thread-safe. real lives until program exit, so the default pointer never dangles.
    static RealEngineApi real;
    static EngineApi* current = &real;
    // Returns a reference to the pointer itself, so callers can assign through it to install
    // another engine.
    return current;
}

}  // namespace

// Goes through the LoadLanguageText virtual of whichever object it is called on, so an installed
// substitute receives the built-in text rather than the engine's global loader receiving it
// directly.
int EngineApi::LoadBuiltInLanguage() {
    return LoadLanguageText(::BuiltInLanguageText());
}

// RealEngineApi does not override this helper or the bitmap and thumbnail helpers that follow, so
// on the real engine they go straight to the global functions.
int EngineApi::LoadPictureBitmap(const char* path, const char** message, FIBITMAP** bitmap,
                                 int* width, int* height) {
    return ::LoadPictureBitmap(path, message, bitmap, width, height);
}

void EngineApi::FreePictureBitmap(FIBITMAP* bitmap) {
    ::FreePictureBitmap(bitmap);
}

int EngineApi::DrawPictureThumbnail(FIBITMAP* bitmap, int* width, int* height, uint32_t** pixels) {
    return ::DrawPictureThumbnail(bitmap, width, height, pixels);
}

// Default planning for engines that do not override it: type and wholeLayout are ignored, and a
// single PlannedFile is produced for path.
std::vector<PlannedFile> EngineApi::PlanRenderFiles(int, const char* path, bool) {
    return {PlanFile(path)};
}

// Shares PlanFile with the two default planners around it, so all three plan a path the same way
// unless overridden.
PlannedFile EngineApi::PlanFileWrite(const char* path) {
    return PlanFile(path);
}

// RealEngineApi overrides this with the engine's planner, so this body runs only for other
// EngineApi implementations.
PlannedFile EngineApi::PlanLayoutSave(const char* path) {
    return PlanFile(path);
}

namespace {

// A whole file written as every output is (and so read back once it has its name where a program
// serves its file system): the engine's result, the failure recorded.
int WriteAndReadBack(const char* path, const std::string& bytes) {
    // The steps run in order, create, then write, then commit, and each one returns early on
    // failure. A failed write therefore never reaches Commit.
    ReplacementFile file;
    // Create's own code is returned unchanged, so a caller can tell a failure to create the file
    // apart from FileWriteFailed.
    if (const int created = file.Create(path); created != Ok) return created;
    if (!file.Write(bytes)) return FileWriteFailed;
    // A failed Commit is reported with the same FileWriteFailed code as a failed Write, so the
    // caller cannot tell the two apart from the result alone.
    return file.Commit() ? Ok : FileWriteFailed;
}

}  // namespace

// Returns the engine's result codes, unlike WriteOwnFile, which returns errno-style values.
int EngineApi::WriteWholeFile(const char* path, const std::string& bytes) {
    // The recorded permission shortfalls are cleared before writing, so that PermissionShortfalls
    // read afterwards lists only what this write recorded.
    ClearPermissionShortfalls();
    return WriteAndReadBack(path, bytes);
}

// Writes a file for the interface's own use and reports in errno style rather than with the
// engine's codes.
int EngineApi::WriteOwnFile(const char* path, const std::string& bytes) {
    // Both guards are constructed before the write and destroyed when the function returns, so
    // their lifetime covers the whole write and the read of failure.failure() that follows it.
    const OwnFileFailure failure;
    const OwnPermissionShortfalls shortfalls;
    if (WriteAndReadBack(path, bytes) == Ok) return 0;
    // Returns plain 0 on success, not the engine's Ok. On failure it returns the error the guard
    // recorded, or EIO when that error is 0. For example, a recorded error of 13 comes back as 13,
    // and a failure that recorded nothing comes back as EIO.
    return failure.failure().error != 0 ? failure.failure().error : EIO;
}

// Builds the expected FileState from the identity and digest saved when the file was placed, and
// has IsStillAsWritten compare it with the identity observed now.
bool EngineApi::IsPlacedFileUnchanged(const PlacedFile& placed, const FileIdentity& now) {
    return IsStillAsWritten(placed.path, FileState{placed.identity, placed.digest}, now);
}

std::vector<PermissionShortfall> EngineApi::PermissionShortfalls() {
    return ::PermissionShortfalls();
}

// GetLayoutPath here is the virtual member, so with a substituted engine it is the substitute's
// layout path that picks the folder.
std::string EngineApi::ResolveLayoutName(const std::string& name) {
    std::string folder = GetPathFolder(GetLayoutPath());
    // An empty folder sends the name to be resolved against the process's current working
    // directory instead.
    if (folder.empty()) {
        std::error_code error;
        // The error_code overload of current_path does not throw. If it fails, the name is
        // returned unresolved.
        folder = std::filesystem::current_path(error).string();
        if (error) return name;
        // Adds a trailing slash when one is missing. For example, a working directory of /home/u
        // becomes /home/u/ before it is joined with the name, and one already ending in / is left
        // alone.
        if (folder.back() != '/') folder += '/';
    }
    return ResolvePicturePath(folder, name);
}

std::string EngineApi::OpenRenderFolder(const char* parent) {
    return ::OpenRenderFolder(parent);
}

void EngineApi::RemoveRenderFolder() {
    ::RemoveRenderFolder();
}

// This fade graph helper, and the one for its dot rectangles, forward their arguments unchanged.
// RealEngineApi overrides neither of them.
int EngineApi::DrawFadeGraph(int n, int selected, const float* locations, const int* fadeTypes,
                             float* fades, int width, int height, uint32_t** pixels) {
    return ::DrawFadeGraph(n, selected, locations, fadeTypes, fades, width, height, pixels);
}

void EngineApi::GetFadeGraphDotRects(int n, const float* locations, const int* fadeTypes,
                                     float* fades, int width, int height, int x[], int y[], int w[],
                                     int h[]) {
    ::GetFadeGraphDotRects(n, locations, fadeTypes, fades, width, height, x, y, w, h);
}

// Uses the engine object it is given rather than TheEngine, so it follows whatever implementation
// the caller passes. QueryEngineText handles the buffer and size exchange and leaves the text in
// name.
std::string UnloadedPictureName(EngineApi& engine, int morph, int side) {
    std::string name;
    QueryEngineText(
        [&](char* buffer, int* size) {
            return engine.GetUnloadedPictureName(morph, side, buffer, size);
        },
        &name);
    return name;
}

// Returns whichever engine is currently installed. A reference taken here stays bound to that
// object even after a ScopedEngineApi installs another one.
EngineApi& TheEngine() {
    return *CurrentEngine();
}

// Each call creates a separate RealEngineApi. Having no state of its own, it drives the same
// global engine as the one CurrentEngine starts with. It can be installed with ScopedEngineApi as
// long as the unique_ptr outlives that scope.
std::unique_ptr<EngineApi> MakeRealEngineApi() {
    return std::make_unique<RealEngineApi>();
}

// Saves the engine that was current and installs the given one. That engine must outlive this
// object, because TheEngine hands out references to it until the destructor runs.
ScopedEngineApi::ScopedEngineApi(EngineApi& engine) : m_previous(CurrentEngine()) {
    CurrentEngine() = &engine;
}

// Restores the saved pointer rather than the real engine, so nested scopes unwind correctly only
// when they are destroyed in reverse order of construction. If an outer scope ended first, the
// inner scope's destructor would later reinstall the outer scope's engine after that scope was
// over.
ScopedEngineApi::~ScopedEngineApi() {
    CurrentEngine() = m_previous;
}
