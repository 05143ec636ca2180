/*
 * Holds the engine's one callback table and the load-failure prompt flag as file-local state. Each
 * setter fills one slot, and Callbacks() gives the rest of the engine a read-only view. The Notify
 * wrappers, QueryEditMode and HostLock read their slot at the moment of the call and do nothing
 * when it is empty. ClearEngineCallbacks puts both the table and the flag back to their starting
 * state, and InitEngine returns its result.
 */
#include "engine/core/engine_callbacks.h"

namespace {
// Every slot starts as nullptr through the struct's default member initializers, so until a setter
// runs each wrapper below is a no-op.
EngineCallbacks g_callbacks;
// Set and cleared by the host around its ReportPictureLoadFailure handling; ClearEngineCallbacks
// also resets it to false.
bool g_inPictureLoadFailurePrompt = false;
}  // namespace

const EngineCallbacks& Callbacks() {
    return g_callbacks;
}

bool InPictureLoadFailurePrompt() {
    return g_inPictureLoadFailurePrompt;
}
void SetInPictureLoadFailurePrompt(bool inside) {
    g_inPictureLoadFailurePrompt = inside;
}

// Each setter replaces only its own slot; passing nullptr empties that slot again, and the
// wrappers then skip it.
void SetRefreshViewsCallback(RefreshViewsFn fn) {
    g_callbacks.RefreshViews = fn;
}
void SetInvalidatePictureRectCallback(InvalidatePictureRectFn fn) {
    g_callbacks.InvalidatePictureRect = fn;
}
void SetQueryEditModeCallback(QueryEditModeFn fn) {
    g_callbacks.QueryEditMode = fn;
}
void SetShowPictureWindowCallback(ShowPictureWindowFn fn) {
    g_callbacks.ShowPictureWindow = fn;
}
void SetClosePictureWindowsCallback(ClosePictureWindowsFn fn) {
    g_callbacks.ClosePictureWindows = fn;
}
void SetUpdatePictureTitlesCallback(UpdatePictureTitlesFn fn) {
    g_callbacks.UpdatePictureTitles = fn;
}
void SetRenumberPictureWindowsCallback(RenumberPictureWindowsFn fn) {
    g_callbacks.RenumberPictureWindows = fn;
}
void SetIsMovieFileCallback(IsMovieFileFn fn) {
    g_callbacks.IsMovieFile = fn;
}
void SetOpenMovieCallback(OpenMovieFn fn) {
    g_callbacks.OpenMovie = fn;
}
void SetCloseMovieCallback(CloseMovieFn fn) {
    g_callbacks.CloseMovie = fn;
}
void SetQueryMovieInfoCallback(QueryMovieInfoFn fn) {
    g_callbacks.QueryMovieInfo = fn;
}
void SetReadMovieFrameCallback(ReadMovieFrameFn fn) {
    g_callbacks.ReadMovieFrame = fn;
}
void SetReportPictureLoadFailureCallback(ReportPictureLoadFailureFn fn) {
    g_callbacks.ReportPictureLoadFailure = fn;
}
void SetReadClipboardTextCallback(ReadClipboardTextFn fn) {
    g_callbacks.ReadClipboardText = fn;
}
void SetWriteClipboardTextCallback(WriteClipboardTextFn fn) {
    g_callbacks.WriteClipboardText = fn;
}
void SetReportProgressCallback(ReportProgressFn fn) {
    g_callbacks.ReportProgress = fn;
}
void SetEnterLockCallback(EnterLockFn fn) {
    g_callbacks.EnterLock = fn;
}
void SetLeaveLockCallback(LeaveLockFn fn) {
    g_callbacks.LeaveLock = fn;
}
void SetOpenMovieWriterCallback(OpenMovieWriterFn fn) {
    g_callbacks.OpenMovieWriter = fn;
}
void SetFinishMovieWriterCallback(FinishMovieWriterFn fn) {
    g_callbacks.FinishMovieWriter = fn;
}
void SetAbortMovieWriterCallback(AbortMovieWriterFn fn) {
    g_callbacks.AbortMovieWriter = fn;
}
void SetDeleteMovieWriterCallback(DeleteMovieWriterFn fn) {
    g_callbacks.DeleteMovieWriter = fn;
}
void SetWriteMovieFrameCallback(WriteMovieFrameFn fn) {
    g_callbacks.WriteMovieFrame = fn;
}
void SetRepeatMovieFramesCallback(RepeatMovieFramesFn fn) {
    g_callbacks.RepeatMovieFrames = fn;
}
void SetBuildMovieEmbedHtmlCallback(BuildMovieEmbedHtmlFn fn) {
    g_callbacks.BuildMovieEmbedHtml = fn;
}
void SetHttpGetCallback(HttpGetFn fn) {
    g_callbacks.HttpGet = fn;
}
void SetHttpPostFormCallback(HttpPostFormFn fn) {
    g_callbacks.HttpPostForm = fn;
}
void SetHttpPostRelatedCallback(HttpPostRelatedFn fn) {
    g_callbacks.HttpPostRelated = fn;
}

// Assigning a value-initialized EngineCallbacks nulls all 28 slots at once, so a slot added to the
// struct is cleared here without further code.
int ClearEngineCallbacks() {
    g_callbacks = EngineCallbacks{};
    g_inPictureLoadFailurePrompt = false;
    return 0;
}

// The kind reaches the host as its int value (1, 2 or 3 through ToInt). The host's int result is
// discarded.
void NotifyRefreshViews(ViewRefreshKind kind, int morph, int picture, int key) {
    if (g_callbacks.RefreshViews) g_callbacks.RefreshViews(ToInt(kind), morph, picture, key);
}

void NotifyClosePictureWindows(int morph, int picture, int key) {
    if (g_callbacks.ClosePictureWindows) g_callbacks.ClosePictureWindows(morph, picture, key);
}

void NotifyUpdatePictureTitles(int morph, int picture, int key) {
    if (g_callbacks.UpdatePictureTitles) g_callbacks.UpdatePictureTitles(morph, picture, key);
}

void NotifyRenumberPictureWindows(int first, int last, int delta) {
    if (g_callbacks.RenumberPictureWindows) g_callbacks.RenumberPictureWindows(first, last, delta);
}

void NotifyShowPictureWindow(int morph, int picture, int key, int fit) {
    if (g_callbacks.ShowPictureWindow) g_callbacks.ShowPictureWindow(morph, picture, key, fit);
}

// An empty slot yields 0, the same value as EditModePanZoom, so the engine acts as if pan/zoom
// were active.
int QueryEditMode() {
    return g_callbacks.QueryEditMode ? g_callbacks.QueryEditMode() : 0;
}

// Enter and leave each check their own slot separately, once at construction and once at
// destruction, and both always pass lock index 0.
HostLock::HostLock() {
    if (g_callbacks.EnterLock) g_callbacks.EnterLock(0);
}

HostLock::~HostLock() {
    if (g_callbacks.LeaveLock) g_callbacks.LeaveLock(0);
}
