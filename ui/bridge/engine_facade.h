#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/core/enum_int.h"
#include "engine/editing/clipboard_kind.h"
#include "engine/model/output_settings.h"
#include "engine/placing/permission_shortfalls.h"
#include "render/writers/render_file_states.h"
#include "render/writers/uncompressed_avi_fit.h"

struct FIBITMAP;

// The thin layer between the windows and the engine's flat functions. Windows call the engine
// only through EngineApi, so their logic runs against a fake engine in tests. Texts cross this
// line as UTF-8; file names as byte strings (QFile::encodeName on the widget side). Functions
// that fill a buffer keep the engine's size-query protocol: call with a null buffer to learn the
// size (terminator included), then again with a buffer of that size.
class EngineApi {
public:
    // GetFileFailure's error for a file that is there but is no regular file (a FIFO, a
    // device), which the engine refuses where the system would open it; and for a symbolic link
    // on the way to an output that neither the user nor root owns, which it does not follow.
    static constexpr int NotRegularFileError = -1;
    static constexpr int ForeignLinkError = -2;
    // GetFileFailure's error for a write whose new file found every name it could take beside
    // its target taken (another program or user made files under them), and for one whose new
    // file another program or user replaced, moved or removed before it could take the
    // target's place.
    static constexpr int TemporaryNamesTakenError = -3;
    static constexpr int NewFileSwappedError = -4;
    // GetFileFailure's errors for reasons the engine finds itself: a file of no bytes; a
    // layout that ends before its root closes, or is damaged, on GetFileFailure's line.
    static constexpr int EmptyFileError = -5;
    static constexpr int XmlEndsEarlyError = -6;
    static constexpr int XmlDamagedError = -7;
    // GetFileFailure's error for a write whose folder another program or user moved, renamed or
    // replaced while it wrote there.
    static constexpr int FolderSwappedError = -8;
    // GetFileFailure's error for a save whose name another program or user gave another file,
    // or whose file they changed, after the user agreed to replace it.
    static constexpr int TargetChangedError = -9;
    // GetFileFailure's error for a file written to a FAT or exFAT stick whose driver (in user
    // space) gave back other bytes than were written.
    static constexpr int BytesNotKeptError = -10;
    // GetFileFailure's error for a file a save or render put in place on a file system that a
    // program in user space serves that, read back once it was in place, held other bytes than
    // were written.
    static constexpr int BytesChangedInPlaceError = -11;
    // GetFileFailure's error for a write whose target's name named another file just after the
    // new file took it: another program or user put that file there as the new file was renamed.
    static constexpr int PlacedFileSwappedError = -12;
    // GetFileFailure's error for a movie to be staged in a local folder first, where the
    // temporary folder and every other folder it could take are on a file system that a program
    // in user space serves.
    static constexpr int NoLocalStagingError = -13;
    // GetFileFailure's error for a file a save or render put in place on a file system that a
    // program in user space serves whose folder, once the file had taken its name there, another
    // program or user moved away or replaced, so that it could not be read back.
    static constexpr int PlacedFolderSwappedError = -14;

    virtual ~EngineApi() = default;

    // Language table.
    virtual int CopyLanguageText(const char* key, char* buffer, int* size) = 0;
    virtual int CopyShortLanguageText(const char* key, char* buffer, int* size) = 0;
    virtual int CopyLongLanguageText(const char* key, char* buffer, int* size) = 0;
    virtual int LoadLanguageFile(const char* path) = 0;
    virtual int LoadLanguageText(const char* text) = 0;

    // The one layout.
    virtual int IsLayoutOpen() = 0;
    virtual int IsLayoutUnchanged() = 0;
    // Empty for an untitled layout or none.
    virtual std::string GetLayoutPath() = 0;
    virtual int NewLayout(int type) = 0;
    virtual int OpenLayout(const char* path) = 0;
    virtual int OpenLayoutFromText(const char* xml) = 0;
    virtual int OpenLayoutCopy(const char* path) = 0;
    virtual int SaveLayout() = 0;
    virtual int SaveLayoutAs(const char* path) = 0;
    virtual void CloseLayout() = 0;

    virtual int GetBeginnerMode() = 0;
    virtual void SetBeginnerMode(int flag) = 0;
    virtual void TickHighlight() = 0;

    // Morphs and picture windows.
    virtual int GetMorphCount() = 0;
    virtual int GetMorphType(int morph, int* type) = 0;
    virtual int GetPictureViewSize(int morph, int side, int location, int* width, int* height) = 0;
    virtual int GetPictureTitleLong(int morph, int side, int location, char* buffer, int* size) = 0;
    virtual int GetFrameOfKey(int morph, int side, int location, int* frame) = 0;
    virtual int SetInputMovieFrame(int morph, int side, int frame) = 0;
    virtual int GetInputMovieFrame(int morph, int side, int* frame) = 0;
    virtual int FindNearestMovieKeyFrame(int morph, int side, int frame, int* location) = 0;
    virtual int SetFocusPicture(int morph, int side, int location) = 0;

    // Undo and redo; step 0 is the newest.
    virtual int GetUndoCount() = 0;
    virtual int GetRedoCount() = 0;
    virtual int GetUndoText(int n, char* buffer, int* size) = 0;
    virtual int GetRedoText(int n, char* buffer, int* size) = 0;
    virtual void PerformUndo(int n) = 0;
    virtual void PerformRedo(int n) = 0;
    virtual void EndEdit() = 0;

    // The output size of the layout.
    virtual int GetLayoutSize(int* width, int* height) = 0;
    // 0 a size of its own, 1 the pictures' size can be fitted, 2 the size equals the pictures'.
    virtual int GetLayoutSizeState(int* state) = 0;
    virtual int SetLayoutSize(int width, int height) = 0;
    virtual int FitLayoutSizeToPictures() = 0;
    virtual int GetTimelineColumnCount() = 0;

    // Dot and line focus and selection.
    virtual int SetDotFocus(int morph, int side, int location, int dot) = 0;
    virtual int SetLineFocus(int morph, int side, int location, int line) = 0;
    virtual void ClearDotSelection() = 0;
    virtual void ClearLineSelection() = 0;

    // Layout life as the main frame drives it, and what playback reads. Each answers as the
    // engine does without a layout, so test engines override only what they use.
    // `beforeReplaced` runs once the file has been read and before the open layout is freed;
    // a file that cannot be read leaves the open layout as it was.
    virtual int RevertLayout(const std::function<void()>&) { return NoLayout; }
    // What a save to `path` would replace, from one walk of the path as the save writes it
    // (write_plan.h), for real in every engine; a question before the save is worded from it.
    virtual PlannedFile PlanLayoutSave(const char* path);
    // What the user agreed the next SaveLayout or SaveLayoutAs may replace, as planned: the
    // save puts its file there only while the path leads to that folder and that file.
    virtual void AgreeToLayoutSave(const PlannedFile&) {}
    // 1 when another program (or another copy) changed the layout's file, as the plan of its
    // path found it, since this copy opened or last saved it.
    virtual int IsLayoutFileChanged(const PlannedFile&) { return 0; }
    // The file and the system's error (an errno value, one of the errors above, 0 when none)
    // behind the last failed open, read, save or render, and the line the error names (else
    // 0); an empty path when none was recorded. For ForeignLinkError the path is the link's, and
    // linkOwner the user id that owns it (else -1).
    virtual void GetFileFailure(std::string* path, int* error, int64_t* linkOwner, int* line) {
        path->clear();
        *error = 0;
        *linkOwner = -1;
        *line = 0;
    }
    // Where that failure was met in a staging file written in place of the file named (a movie
    // written on a local disk before it is copied onto a file system that a program in user
    // space serves): the folder that file is in; else empty.
    virtual std::string GetFileFailureStagingFolder() { return std::string(); }
    // Whether that failure's error was the folder's, met making a new file there (a folder the
    // user may not write in, a read-only file system), not the file's.
    virtual bool IsFileFailureFolderRefusal() { return false; }
    // Where that failure was met as the program serving the file's file system ended while files
    // were put in place: the folder where hidden files remain, and the older file that was being
    // replaced then and may be lost (empty where none was); else both empty.
    virtual void GetFileFailureServerGone(std::string* hiddenLeftIn, std::string* mayBeLost) {
        hiddenLeftIn->clear();
        mayBeLost->clear();
    }
    // Whether that failure was met once the file had been written and had taken its name,
    // replacing any older file of that name (as it was read back or looked at there).
    virtual bool IsFileFailureAfterItsName() { return false; }
    virtual double GetRequiredVersion() { return 0.0; }
    // LayoutControlFlag bits.
    virtual int GetLayoutControlFlags() { return 0; }
    // Size protocol: ask with *count = 0 and null arrays, then with four arrays of *count.
    virtual int GetControlMessages(int* count, int*, int*, int*, int*) {
        *count = 0;
        return NoLayout;
    }
    virtual int IsInputMovie(int, int) { return 0; }
    // The engine's own reason for the last call it refused or that failed (an edit past a
    // morph's dot cap, a writer's error), in the user's language; empty when it gave none.
    // ClearEngineMessage empties it before a call whose reason is wanted.
    virtual std::string GetEngineMessage() { return {}; }
    virtual void ClearEngineMessage() {}
    // message receives the reader's reason text for result 6.
    virtual int LoadPicture(int, int, const char*, std::string* message) {
        message->clear();
        return NoLayout;
    }
    virtual int GetPictureOpenFilter(char*, int*) { return NoLayout; }
    virtual int GetTotalFrameCount() { return 0; }
    virtual int GetMorphFrameCount(int) { return 0; }
    virtual int GlobalFrameToMorphFrame(int, int*, int*) { return NoLayout; }
    virtual int MorphFrameToGlobalFrame(int, int, int) { return 0; }
    virtual int GetFrameRate(float*) { return NoLayout; }
    virtual int GetPlayDirection(int*) { return NoLayout; }
    virtual int GetLoopCount(int*) { return NoLayout; }
    virtual int GetPictureTitleShort(int, int, int, char*, int*) { return BadIndex; }

    // Morph, picture and input-movie options (the option dialogs). The setters record undo
    // steps that the dialog closes with EndEdit.
    virtual int GetMorphFrames(int, int*) { return NoLayout; }
    virtual int SetMorphFrames(int, int) { return NoLayout; }
    virtual int GetMorphHoldFrames(int, int, int*) { return NoLayout; }
    virtual int SetMorphHoldFrames(int, int, int) { return NoLayout; }
    virtual int GetMorphDrawPicture(int, int, int*) { return NoLayout; }
    virtual int SetMorphDrawPicture(int, int, int) { return NoLayout; }
    virtual int GetMorphDrawDots(int, int*) { return NoLayout; }
    virtual int SetMorphDrawDots(int, int) { return NoLayout; }
    virtual int GetMorphDrawLines(int, int*) { return NoLayout; }
    virtual int SetMorphDrawLines(int, int) { return NoLayout; }
    virtual int GetMorphDrawTriangles(int, int*) { return NoLayout; }
    virtual int SetMorphDrawTriangles(int, int) { return NoLayout; }
    virtual int GetMorphBackgroundColor(int, int*, int*, int*) { return NoLayout; }
    virtual int SetMorphBackgroundColor(int, int, int, int) { return NoLayout; }
    virtual int GetMorphSmooth(int, int*) { return NoLayout; }
    virtual int SetMorphSmooth(int, int) { return NoLayout; }
    virtual int GetMorphHideCornerDots(int, int*) { return NoLayout; }
    virtual int SetMorphHideCornerDots(int, int) { return NoLayout; }
    virtual int GetMorphCompositeAmount(int, float*) { return NoLayout; }
    virtual int SetMorphCompositeAmount(int, float) { return NoLayout; }
    virtual int GetMorphName(int, char*, int*) { return NoLayout; }
    virtual int ComparePictureAspect(int, int) { return 0; }
    virtual int GetPictureBounds(int, int, int*, int*, int*, int*) { return NoLayout; }
    virtual int SetPictureBounds(int, int, int, int, int, int) { return NoLayout; }
    virtual int GetPictureDotBorder(int, int, int*) { return NoLayout; }
    virtual int SetPictureDotBorder(int, int, int) { return NoLayout; }
    virtual int GetPictureFitRect(int, int, int, int, int, int*, int*, int*, int*) {
        return NoLayout;
    }
    // A picture scaled into a width x height box for a dialog, rows bottom-up in slot 0.
    virtual int RenderPicturePreview(int, int, int*, int*, bool, const uint32_t**) {
        return NoLayout;
    }
    virtual double GetInputMovieLength(int, int) { return 0.0; }
    virtual int GetInputMovieTime(int, int, double*) { return NoLayout; }
    virtual int SetInputMovieTime(int, int, double) { return NoLayout; }
    virtual int GetInputMovieStartTime(int, int, float*) { return NoLayout; }
    virtual int SetInputMovieStartTime(int, int, float) { return NoLayout; }
    // Size protocol as the engine's: *count too small answers 3 with the count needed.
    virtual int GetKeyFrameLocations(int, int, int* count, int*) {
        *count = 0;
        return NoLayout;
    }

    // Dots and their fade graphs (the fade-graph editor).
    virtual int GetDotCount(int) { return -1; }
    virtual int CountFadeGraphGroups(int, int, const int*, int*, int*) { return NoLayout; }
    virtual int GetFadeGraphGroups(int, int, const int*, int*) { return NoLayout; }
    virtual int GetDotFadeGraph(int, int, float*, int*, float*) { return NoLayout; }
    virtual int SetDotsFadeGraph(int, int, const int*, int*, float*) { return NoLayout; }

    // The picture windows' item commands: line focus and selection, dot and line attributes
    // (colours as components, -1 each for automatic), the clipboard, deletions, interpolation,
    // quick fades, and the morph's item defaults and what its pictures show.
    virtual void GetLineFocus(int* morph, int* side, int* location, int* line) {
        *morph = *side = *location = *line = -1;
    }
    virtual int GetLineSelectionCount(int*, int*, int*) { return 0; }
    virtual int GetSelectedLines(int*) { return 0; }
    virtual int AreAllDotsSelected(int, int, int) { return -1; }
    virtual int AreAllLinesSelected(int, int, int) { return -1; }
    virtual int SelectAllDots(int, int, int) { return NoLayout; }
    virtual int SelectAllLines(int, int, int) { return NoLayout; }
    virtual int ToggleDotSelection(int, int, int, int) { return NoLayout; }
    virtual int ToggleLineSelection(int, int, int, int) { return NoLayout; }
    virtual int SetLineHover(int, int, int, int) { return NoLayout; }
    virtual int GetLineDots(int, int, int*, int*) { return NoLayout; }
    virtual int GetDotColor(int, int, int*, int*, int*) { return NoLayout; }
    virtual int GetDotOpacity(int, int, int*) { return NoLayout; }
    virtual int GetDotStyle(int, int, int*) { return NoLayout; }
    virtual int GetDotSize(int, int, int*) { return NoLayout; }
    virtual int SetDotColor(int, int, int, int, int) { return NoLayout; }
    virtual int SetDotOpacity(int, int, int) { return NoLayout; }
    virtual int SetDotStyle(int, int, int) { return NoLayout; }
    virtual int SetDotSize(int, int, int) { return NoLayout; }
    virtual int NextDotColor(int, int) { return NoLayout; }
    virtual int PrevDotColor(int, int) { return NoLayout; }
    virtual int NextDotStyle(int, int) { return NoLayout; }
    virtual int PrevDotStyle(int, int) { return NoLayout; }
    virtual int GetLineColor(int, int, int*, int*, int*) { return NoLayout; }
    virtual int GetLineOpacity(int, int, int*) { return NoLayout; }
    virtual int GetLineSize(int, int, int*) { return NoLayout; }
    virtual int SetLineColor(int, int, int, int, int) { return NoLayout; }
    virtual int SetLineOpacity(int, int, int) { return NoLayout; }
    virtual int SetLineSize(int, int, int) { return NoLayout; }
    virtual int NextLineColor(int, int) { return NoLayout; }
    virtual int PrevLineColor(int, int) { return NoLayout; }
    virtual int CutDots(int, int, int, int, const int*) { return NoLayout; }
    virtual int CopyDots(int, int, int, int, const int*) { return NoLayout; }
    virtual int CutLines(int, int, int, int, const int*) { return NoLayout; }
    virtual int CopyLines(int, int, int, int, const int*) { return NoLayout; }
    // A ClipboardKind.
    virtual int GetClipboardKind() { return ToInt(ClipboardKind::ClipboardNone); }
    virtual int PasteDots(int, int, int, int, const int*, int) { return NoLayout; }
    virtual int PasteLines(int, int, int, int, const int*, int) { return NoLayout; }
    virtual int DeleteDot(int, int, int, int) { return NoLayout; }
    virtual int DeleteDots(int, int, int, int, const int*) { return NoLayout; }
    virtual int DeleteLine(int, int, int, int) { return NoLayout; }
    virtual int DeleteLines(int, int, int, int, const int*) { return NoLayout; }
    virtual int InterpolateKeyFrameDot(int, int, int, int, int, int) { return NoLayout; }
    virtual int InterpolateKeyFrameDots(int, int, int, int, int, int, const int*) {
        return NoLayout;
    }
    virtual int ResetDotsFadeGraph(int, int, const int*, int) { return NoLayout; }
    virtual int HasPictureFile(int, int) { return 0; }
    virtual int GetUnloadedPictureName(int, int, char*, int*) { return NoPicture; }
    // The layout's pictures kept without their pixels, each file once (picture_set.h).
    virtual std::vector<std::string> UnloadedPicturePaths() { return {}; }
    virtual int GetMorphDotsInPictures(int, int*) { return NoLayout; }
    virtual int SetMorphDotsInPictures(int, int) { return NoLayout; }
    virtual int GetMorphLinesInPictures(int, int*) { return NoLayout; }
    virtual int SetMorphLinesInPictures(int, int) { return NoLayout; }
    virtual int GetMorphTrianglesInPictures(int, int*) { return NoLayout; }
    virtual int SetMorphTrianglesInPictures(int, int) { return NoLayout; }
    virtual int GetMorphDotScheme(int, int*) { return NoLayout; }
    virtual int SetMorphDotScheme(int, int) { return NoLayout; }
    virtual int GetMorphDotColor(int, int*, int*, int*) { return NoLayout; }
    virtual int SetMorphDotColor(int, int, int, int) { return NoLayout; }
    virtual int GetMorphDotOpacity(int, int*) { return NoLayout; }
    virtual int SetMorphDotOpacity(int, int) { return NoLayout; }
    virtual int GetMorphDotStyle(int, int*) { return NoLayout; }
    virtual int SetMorphDotStyle(int, int) { return NoLayout; }
    virtual int GetMorphDotSize(int, int*) { return NoLayout; }
    virtual int SetMorphDotSize(int, int) { return NoLayout; }
    virtual int GetMorphLineScheme(int, int*) { return NoLayout; }
    virtual int SetMorphLineScheme(int, int) { return NoLayout; }
    virtual int GetMorphLineColor(int, int*, int*, int*) { return NoLayout; }
    virtual int SetMorphLineColor(int, int, int, int) { return NoLayout; }
    virtual int GetMorphLineOpacity(int, int*) { return NoLayout; }
    virtual int SetMorphLineOpacity(int, int) { return NoLayout; }
    virtual int GetMorphLineSize(int, int*) { return NoLayout; }
    virtual int SetMorphLineSize(int, int) { return NoLayout; }
    virtual int GetMorphTriangleScheme(int, int*) { return NoLayout; }
    virtual int SetMorphTriangleScheme(int, int) { return NoLayout; }
    virtual int GetMorphTriangleColor(int, int*, int*, int*) { return NoLayout; }
    virtual int SetMorphTriangleColor(int, int, int, int) { return NoLayout; }
    virtual int GetMorphTriangleOpacity(int, int*) { return NoLayout; }
    virtual int SetMorphTriangleOpacity(int, int) { return NoLayout; }
    virtual int GetMorphTriangleSize(int, int*) { return NoLayout; }
    virtual int SetMorphTriangleSize(int, int) { return NoLayout; }

    // Picture windows: zoom texts (the language's decimal separator) and the drawing of a
    // block of a window's content into render slot 0, rows bottom-up, 32 bits a pixel.
    virtual int GetPictureZoomText(int, int, int, char*, int*) { return NoLayout; }
    virtual int SetPictureZoomText(int, int, int, const char*) { return NoLayout; }
    virtual int GetFitZoomText(int, int, int, int, int, char*, int*) { return NoLayout; }
    virtual int RenderPictureView(int, int, int, int*, int*, int*, int*, const uint32_t**) {
        return NoLayout;
    }

    // Dot editing in a picture window, positions in view coordinates.
    virtual int HitTestDot(int, int, int, float, float) { return -1; }
    virtual int AddDot(int, int, int, float, float) { return NoLayout; }
    virtual int GetDotViewPosition(int, int, int, int, float*, float*) { return NoLayout; }
    virtual int SetDotHover(int, int, int, int) { return NoLayout; }
    virtual int SelectDot(int, int, int, int) { return NoLayout; }
    virtual int DeselectDot(int, int, int, int) { return NoLayout; }
    virtual int IsDotSelected(int, int, int, int) { return 0; }
    // The selection's picture and size; the dots ascending (dots holds the count).
    virtual int GetDotSelectionCount(int*, int*, int*) { return 0; }
    virtual int GetSelectedDots(int*) { return 0; }
    virtual void GetDotFocus(int* morph, int* side, int* location, int* dot) {
        *morph = *side = *location = *dot = -1;
    }
    virtual int MoveDot(int, int, int, int, float, float) { return NoLayout; }
    virtual int MoveDots(int, int, int, int, const int*, const float*, const float*) {
        return NoLayout;
    }
    virtual int SelectDotsInRect(int, int, int, float, float, float, float) { return NoLayout; }
    virtual int AddDotsInRect(int, int, int, float, float, float, float) { return NoLayout; }
    virtual int ToggleDotsInRect(int, int, int, float, float, float, float) { return NoLayout; }
    virtual void TickFocusHighlight() {}

    // Hover, focus moves and the line tools in a picture window, positions in view coordinates.
    virtual int FindNearestDot(int, int, int, float, float) { return -1; }
    virtual void GetDotHover(int* morph, int* side, int* location, int* dot) {
        *morph = *side = *location = *dot = -1;
    }
    virtual int MoveDotFocus(int, int, int, int, int) { return NoLayout; }
    virtual int HitTestLine(int, int, int, float, float) { return -1; }
    virtual void GetLineHover(int* morph, int* side, int* location, int* line) {
        *morph = *side = *location = *line = -1;
    }
    virtual int MoveLineFocus(int, int, int, int, int) { return NoLayout; }
    virtual int SelectLine(int, int, int, int) { return NoLayout; }
    virtual int DeselectLine(int, int, int, int) { return NoLayout; }
    virtual int IsLineSelected(int, int, int, int) { return 0; }
    // The distinct end dots, ascending; 3 with *size set to their number when it is smaller.
    virtual int GetDotsOfLines(int, int, const int*, int*, int*) { return NoLayout; }
    virtual int MoveLine(int, int, int, int, const int*, const float*, const float*) {
        return NoLayout;
    }
    virtual int MoveLines(int, int, int, int, const int*, int, const int*, const float*,
                          const float*) {
        return NoLayout;
    }
    virtual int SelectLinesInRect(int, int, int, float, float, float, float) { return NoLayout; }
    virtual int AddLinesInRect(int, int, int, float, float, float, float) { return NoLayout; }
    virtual int ToggleLinesInRect(int, int, int, float, float, float, float) { return NoLayout; }
    virtual int AddLine(int, int, int, int, int) { return NoLayout; }
    virtual int AddDotForLine(int, int, int, float, float) { return NoLayout; }

    // Stops of a morph and the key frames and time of input-movie pictures.
    virtual int FindNextKeyFrame(int, int*, int*) { return NoLayout; }
    virtual int FindPreviousKeyFrame(int, int*, int*) { return NoLayout; }
    virtual int GetNextKeyFrame(int, int, int*) { return NoLayout; }
    virtual int GetPrevKeyFrame(int, int, int*) { return NoLayout; }
    virtual int KeyFrameExists(int, int, int) { return 0; }
    virtual int KeyFrameExistsAtFrame(int, int, int) { return 0; }
    virtual int ClampKeyLocation(int, int atEnd, int location) {
        return location >= 0 && location <= 10000 ? location : (atEnd != 0 ? 10000 : 0);
    }
    // The preview and the timeline strip: a global frame of the layout and a timeline column,
    // each drawn into render slot 0, rows bottom-up, 32 bits a pixel.
    virtual int RenderLayoutFrame(int, int*, int*, int, int, int, int, int, int, int, int, int,
                                  const uint32_t**) {
        return NoLayout;
    }
    virtual int RenderTimelineThumbnail(int, int*, int*, const uint32_t**) { return NoLayout; }
    virtual double FrameToSeconds(int) { return 0.0; }
    virtual double GetTotalDuration() { return 0.0; }
    virtual int GetTimelineColumn(int, int* morph, int* picture, int* location, int* frame) {
        *morph = *picture = *location = *frame = -1;
        return NoLayout;
    }
    // morphLeft and morphWidth hold one entry per morph.
    virtual void LayoutTimelineColumns(int, int, int, int* totalWidth, int*, int*) {
        *totalWidth = 0;
    }
    virtual int GetTimelineColumnLabel(int, char*, int*) { return NoLayout; }
    virtual int GetShowMorphFrames() { return 0; }
    virtual int GetShowKeyFrames() { return 0; }
    virtual void SetShowMorphFrames(int) {}
    virtual void SetShowKeyFrames(int) {}
    virtual int InsertMorph(int, int) { return NoLayout; }
    virtual int DeleteMorph(int) { return NoLayout; }
    virtual int SetMorphType(int, int) { return NoLayout; }
    virtual int CreateKeyFrame(int, int, float) { return NoLayout; }
    virtual int CreateKeyFrameAtFrame(int, int, int) { return NoLayout; }
    virtual int DeleteKeyFrame(int, int, int) { return NoLayout; }

    // The layout's output settings and the output types offered, as the render commands read
    // them. Type texts and lists as the engine's GetOutputTypeText and GetOutputTypes.
    virtual int GetOutputType(int*) { return NoLayout; }
    virtual int GetOutputFile(char*, int*) { return NoLayout; }
    virtual int GetOutputCodec(char*, int*) { return NoLayout; }
    virtual int GetOutputTypeText(int, char*, int*) { return BadIndex; }
    virtual int GetOutputTypes(int, int* count, int*) {
        *count = 0;
        return Ok;
    }

    // The file a name the layout holds (its output file) stands for, as the engine takes the
    // layout's relative picture names: a relative name from the layout's folder, or from the
    // current folder while the layout has no file of its own (untitled, a sample's copy). All
    // as bytes, so that a folder whose name is not UTF-8 keeps it; not cleaned, since ".." after
    // a linked folder leads where the system takes it. Answered from GetLayoutPath.
    std::string ResolveLayoutName(const std::string& name);

    // What a render leaves behind: the files it wrote and whether the layout opens them.
    virtual int GetOutputFileCount() { return 0; }
    virtual int GetOutputFileName(int, char*, int*) { return BadIndex; }
    virtual int GetOpenAfterRender(int*) { return NoLayout; }

    // What the sharing wizards send: a thumbnail of a frame written to a file, and the size of
    // the layout with its pictures (*tooLarge set when one file is above the sites' limit).
    virtual int MakeThumbnail(int, const char*) { return NoLayout; }
    virtual int GetSubmissionSize(int*) { return 0; }

    // Renders to a file, the whole layout or one global frame, as the render driver does; the
    // file failure is emptied before each, so that what is there afterwards is the render's.
    virtual int RenderLayoutToFile(int, const char*, const char*) { return NoLayout; }
    virtual int RenderFrameToFile(int, int, const char*, const char*) { return NoLayout; }
    virtual void ClearFileFailure() {}
    // The files such a render will write, in the order written, each with what is under its
    // name now (render_files.h); the file itself here, as for any single-file output.
    virtual std::vector<PlannedFile> PlanRenderFiles(int, const char* path, bool);
    // The files the user agreed the next render may replace, as planned; and what the last
    // render put in place, each file as it left it, left as it was because it was no longer
    // what the user agreed to replace, and put in place but did not read back because the user
    // cancelled while it did (render_agreement.h).
    virtual void AgreeToRenderFiles(const std::vector<PlannedFile>&) {}
    virtual std::vector<PlacedFile> PlacedRenderFiles() { return {}; }
    virtual std::vector<std::string> KeptRenderFiles() { return {}; }
    virtual std::vector<std::string> UncheckedRenderFiles() { return {}; }
    // Whether an uncompressed AVI of the open layout fits the format; it does without a layout.
    virtual UncompressedAviFit CheckUncompressedAviFit() { return UncompressedAviFit{}; }

    // The engine's life, which the program starts before its windows and ends after them, and
    // what it starts with: the built-in texts and the movie types offered beside the pictures.
    virtual void InitEngine() {}
    virtual void ShutdownEngine() {}
    virtual int LoadBuiltInLanguage();
    virtual void SetMovieFileFilters(const char*) {}

    // Every output setting of the layout at once, as the timeline options edit them. The write
    // sets each, changed or not, and closes them into one undo step.
    virtual OutputSettings ReadOutputSettings() { return OutputSettings{}; }
    virtual void WriteOutputSettings(const OutputSettings&) {}

    // A picture for a dialog, outside the layout, and its drawing into render slot 0 scaled into
    // a box (rows bottom-up). They need no layout, so every engine loads and draws for real.
    virtual int LoadPictureBitmap(const char* path, const char** message, FIBITMAP** bitmap,
                                  int* width, int* height);
    virtual void FreePictureBitmap(FIBITMAP* bitmap);
    virtual int DrawPictureThumbnail(FIBITMAP* bitmap, int* width, int* height, uint32_t** pixels);

    // The folder this process renders its sharing files into, in `parent` (a file name's
    // bytes), after the render folders that killed copies left there are removed; made again
    // when an earlier try failed. Empty when it cannot be made. It needs no layout, so every
    // engine makes it for real.
    virtual std::string OpenRenderFolder(const char* parent);
    // Removes that folder with everything in it.
    virtual void RemoveRenderFolder();
    // What a write to `path` would replace, from one walk of the path as a save or render walks
    // it (write_plan.h), for real in every engine: the file where the links on the way lead, and
    // the file and folder it found there.
    virtual PlannedFile PlanFileWrite(const char* path);
    // Writes a whole file of the program's own (the desktop's entries for it) the way every
    // output is written (replacement_file.h), for real in every engine: 0, or the engine's
    // result with the file failure recorded.
    virtual int WriteWholeFile(const char* path, const std::string& bytes);
    // Writes a whole file the program keeps for itself, as WriteWholeFile does, at any moment: a
    // save's or a render's file failure and shortfalls, recorded or still to come, stay theirs.
    // 0, or why it failed: the system's error, or one of file_failure.h's reasons.
    virtual int WriteOwnFile(const char* path, const std::string& bytes);
    // Whether a file a render put in place is still as it left it, `now` being its identity as
    // planned (file_state_check.h); for real in every engine.
    virtual bool IsPlacedFileUnchanged(const PlacedFile& placed, const FileIdentity& now);
    // The files the last save or render put in place with less than their due permissions
    // (permission_shortfalls.h), as recorded for real in every engine.
    virtual std::vector<PermissionShortfall> PermissionShortfalls();

    // The fade-graph chart drawn into render slot 0 (rows bottom-up) and its points' hit
    // rectangles, from the caller's points alone: every engine draws it for real.
    virtual int DrawFadeGraph(int n, int selected, const float* locations, const int* fadeTypes,
                              float* fades, int width, int height, uint32_t** pixels);
    virtual void GetFadeGraphDotRects(int n, const float* locations, const int* fadeTypes,
                                      float* fades, int width, int height, int x[], int y[],
                                      int w[], int h[]);
};

// The engine the program runs against: the real one unless a test put another in place.
EngineApi& TheEngine();

// The real engine behind the flat functions.
std::unique_ptr<EngineApi> MakeRealEngineApi();

// Puts an engine in place for the lifetime of this object (tests), then restores the previous.
class ScopedEngineApi {
public:
    explicit ScopedEngineApi(EngineApi& engine);
    ~ScopedEngineApi();
    ScopedEngineApi(const ScopedEngineApi&) = delete;
    ScopedEngineApi& operator=(const ScopedEngineApi&) = delete;

private:
    EngineApi* m_previous;
};

// The file name that a side's empty place shows for a picture kept without its pixels (its
// load failed for a reason that may pass); empty when the side shows its pixels or no file.
std::string UnloadedPictureName(EngineApi& engine, int morph, int side);

// Runs a size-query-then-fill call and returns the text, or nothing when either call fails.
template <typename Fill>
bool QueryEngineText(Fill fill, std::string* text) {
    int size = 0;
    const int first = fill(nullptr, &size);
    if ((first != Ok && first != BufferTooSmall) || size <= 0) return false;
    std::string buffer(static_cast<size_t>(size), '\0');
    if (fill(buffer.data(), &size) != Ok) return false;
    const size_t end = buffer.find('\0');
    if (end != std::string::npos) buffer.resize(end);
    *text = std::move(buffer);
    return true;
}
