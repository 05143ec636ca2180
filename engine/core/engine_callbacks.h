#pragma once

#include "engine/core/enum_int.h"
#include "engine/core/progress_range.h"

// The table of 28 host functions through which the engine reaches the user interface.
// Every slot may be empty; the engine reads a slot at the moment of the call and skips it
// when empty, each caller going on as its own operation says.

using MovieHandle = void*;
using MovieWriterHandle = void*;

// First argument of RefreshViews.
enum class ViewRefreshKind : int { PictureViews = 1, Timeline = 2, Preview = 3 };

// Result of QueryEditMode.
enum class EditMode : int {
    EditModePanZoom = 0,
    EditModeDots = 1,
    EditModeSelectDots = 2,
    EditModeLines = 3,
    EditModeSelectLines = 4,
};

using RefreshViewsFn = int (*)(int kind, int morph, int picture, int key);
using InvalidatePictureRectFn = void (*)(int morph, int picture, int key, int x, int y, int width,
                                         int height);
using QueryEditModeFn = int (*)();
using ShowPictureWindowFn = void (*)(int morph, int picture, int key, int fitToWindow);
using ClosePictureWindowsFn = void (*)(int morph, int picture, int key);
using UpdatePictureTitlesFn = void (*)(int morph, int picture, int key);
using RenumberPictureWindowsFn = void (*)(int first, int last, int delta);
using IsMovieFileFn = int (*)(const char* path);
using OpenMovieFn = MovieHandle (*)(const char* path);
using CloseMovieFn = void (*)(MovieHandle movie);
using QueryMovieInfoFn = void (*)(MovieHandle movie, int* width, int* height, double* seconds);
using ReadMovieFrameFn = void (*)(MovieHandle movie, double seconds, unsigned int* pixels);
// A layout's picture that failed to load (code: its EngineResult), or that loaded only in part
// (code 0), with the reader's reason.
using ReportPictureLoadFailureFn = void (*)(int morph, int picture, int code, const char* path,
                                            const char* reason);
using ReadClipboardTextFn = int (*)(char* buffer);
using WriteClipboardTextFn = int (*)(const char* text);
// value: 0 up to ProgressRange while a render runs, ProgressRange once every frame is written,
// -1 when the render has ended. Putting the files in place, and reading them back once all are
// in place, count from 0 up to ProgressRange again, each with its own text; so do the bytes of
// long work on one file larger than a chunk (a movie copied onto its disk from its staging file,
// a file read back), the text ending in " MiB". Before each file
// takes its name the render asks with ProgressRange and no text (null), which changes nothing
// shown. An answer of 0 cancels the render.
using ReportProgressFn = int (*)(int value, const char* text);
using EnterLockFn = void (*)(int index);
using LeaveLockFn = void (*)(int index);
// fd: the new file the movie goes into, open for writing; the host writes through it (or a
// duplicate of its own) and never closes it. name: that file as failures name it, for the
// host's messages only: the host never opens it, since a name could lead elsewhere by then.
using OpenMovieWriterFn = int (*)(int kind, int fd, const char* name, const char* codecSettings,
                                  int frameCount, int width, int height, unsigned char useAlpha,
                                  int loop, float fps, int* canRepeat, MovieWriterHandle* writer);
using FinishMovieWriterFn = int (*)(MovieWriterHandle writer);
using AbortMovieWriterFn = void (*)(MovieWriterHandle writer);
using DeleteMovieWriterFn = void (*)(MovieWriterHandle writer);
using WriteMovieFrameFn = int (*)(MovieWriterHandle writer, const unsigned int* pixels,
                                  int frameIndex, int count);
using RepeatMovieFramesFn = int (*)(MovieWriterHandle writer, int first, int count);
using BuildMovieEmbedHtmlFn = int (*)(MovieWriterHandle writer, const char* folder,
                                      const char* fileName, char* buffer);
using HttpGetFn = int (*)(const char* url, char* buffer, int* length);
using HttpPostFormFn = int (*)(const char* url, const char** names, const char** fileNames,
                               const char** values, const int* lengths, char* buffer, int* length,
                               const char* cookies, char* cookieBuffer, int* cookieLength);
using HttpPostRelatedFn = int (*)(const char* url, const char** headerLines,
                                  const char** contentTypes, const char** transferEncodings,
                                  const char** data, const int* lengths, char* buffer, int* length);

struct EngineCallbacks {
    RefreshViewsFn RefreshViews = nullptr;
    InvalidatePictureRectFn InvalidatePictureRect = nullptr;
    QueryEditModeFn QueryEditMode = nullptr;
    ShowPictureWindowFn ShowPictureWindow = nullptr;
    ClosePictureWindowsFn ClosePictureWindows = nullptr;
    UpdatePictureTitlesFn UpdatePictureTitles = nullptr;
    RenumberPictureWindowsFn RenumberPictureWindows = nullptr;
    IsMovieFileFn IsMovieFile = nullptr;
    OpenMovieFn OpenMovie = nullptr;
    CloseMovieFn CloseMovie = nullptr;
    QueryMovieInfoFn QueryMovieInfo = nullptr;
    ReadMovieFrameFn ReadMovieFrame = nullptr;
    ReportPictureLoadFailureFn ReportPictureLoadFailure = nullptr;
    ReadClipboardTextFn ReadClipboardText = nullptr;
    WriteClipboardTextFn WriteClipboardText = nullptr;
    ReportProgressFn ReportProgress = nullptr;
    EnterLockFn EnterLock = nullptr;
    LeaveLockFn LeaveLock = nullptr;
    OpenMovieWriterFn OpenMovieWriter = nullptr;
    FinishMovieWriterFn FinishMovieWriter = nullptr;
    AbortMovieWriterFn AbortMovieWriter = nullptr;
    DeleteMovieWriterFn DeleteMovieWriter = nullptr;
    WriteMovieFrameFn WriteMovieFrame = nullptr;
    RepeatMovieFramesFn RepeatMovieFrames = nullptr;
    BuildMovieEmbedHtmlFn BuildMovieEmbedHtml = nullptr;
    HttpGetFn HttpGet = nullptr;
    HttpPostFormFn HttpPostForm = nullptr;
    HttpPostRelatedFn HttpPostRelated = nullptr;
};

// The engine's one table; read by the engine's own code only.
const EngineCallbacks& Callbacks();

// Set while the host is inside ReportPictureLoadFailure: a load started from there
// pushes no undo command of its own.
bool InPictureLoadFailurePrompt();
void SetInPictureLoadFailurePrompt(bool inside);

void SetRefreshViewsCallback(RefreshViewsFn fn);
void SetInvalidatePictureRectCallback(InvalidatePictureRectFn fn);
void SetQueryEditModeCallback(QueryEditModeFn fn);
void SetShowPictureWindowCallback(ShowPictureWindowFn fn);
void SetClosePictureWindowsCallback(ClosePictureWindowsFn fn);
void SetUpdatePictureTitlesCallback(UpdatePictureTitlesFn fn);
void SetRenumberPictureWindowsCallback(RenumberPictureWindowsFn fn);
void SetIsMovieFileCallback(IsMovieFileFn fn);
void SetOpenMovieCallback(OpenMovieFn fn);
void SetCloseMovieCallback(CloseMovieFn fn);
void SetQueryMovieInfoCallback(QueryMovieInfoFn fn);
void SetReadMovieFrameCallback(ReadMovieFrameFn fn);
void SetReportPictureLoadFailureCallback(ReportPictureLoadFailureFn fn);
void SetReadClipboardTextCallback(ReadClipboardTextFn fn);
void SetWriteClipboardTextCallback(WriteClipboardTextFn fn);
void SetReportProgressCallback(ReportProgressFn fn);
void SetEnterLockCallback(EnterLockFn fn);
void SetLeaveLockCallback(LeaveLockFn fn);
void SetOpenMovieWriterCallback(OpenMovieWriterFn fn);
void SetFinishMovieWriterCallback(FinishMovieWriterFn fn);
void SetAbortMovieWriterCallback(AbortMovieWriterFn fn);
void SetDeleteMovieWriterCallback(DeleteMovieWriterFn fn);
void SetWriteMovieFrameCallback(WriteMovieFrameFn fn);
void SetRepeatMovieFramesCallback(RepeatMovieFramesFn fn);
void SetBuildMovieEmbedHtmlCallback(BuildMovieEmbedHtmlFn fn);
void SetHttpGetCallback(HttpGetFn fn);
void SetHttpPostFormCallback(HttpPostFormFn fn);
void SetHttpPostRelatedCallback(HttpPostRelatedFn fn);

// Empties all 28 slots and clears InPictureLoadFailurePrompt; always 0.
int ClearEngineCallbacks();

// Convenience wrappers for the slots that only notify; each does nothing when empty.
void NotifyRefreshViews(ViewRefreshKind kind, int morph, int picture, int key);
void NotifyClosePictureWindows(int morph, int picture, int key);
void NotifyUpdatePictureTitles(int morph, int picture, int key);
void NotifyRenumberPictureWindows(int first, int last, int delta);
void NotifyShowPictureWindow(int morph, int picture, int key, int fit);
int QueryEditMode();  // 0 when the slot is empty

// Brackets a use of the host lock (index 0); no locking when the slots are empty.
class HostLock {
public:
    HostLock();
    ~HostLock();
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;
};
