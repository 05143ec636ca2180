/*
 * Connects the engine's C callback slots to the Qt UI. InstallEngineCallbacks stores one
 * EngineCallbackBridge in an atomic global and registers free trampoline functions. Each
 * trampoline reads that pointer and forwards to a bridge member or a media callback, or answers a
 * fixed failure value when no bridge is set or the call throws. Bridge members that change windows
 * re-post themselves as queued calls when run off the bridge's thread, while queries that need an
 * answer return a default instead. PictureWarningScope swaps a set of already-warned files into
 * the bridge for the span of a load.
 */
#include "ui/bridge/engine_callback_bridge.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cstring>
#include <utility>

#include "engine/core/engine_result.h"
#include "media/movie_callbacks.h"
#include "ui/bridge/bridge_host.h"
#include "ui/bridge/engine_facade.h"
#include "ui/bridge/picture_window_rules.h"
#include "ui/bridge/render_progress.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services.h"
#include "ui/text/picture_messages.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

namespace {

// Pictures the memory message names; it tells how many more there are, so that it fits on the
// screen.
constexpr qsizetype ListedMemoryRefusals = 12;

// The trampolines read this from whatever thread the engine calls on, while install, detach and
// the bridge destructor write it, hence the atomic.
std::atomic<EngineCallbackBridge*> g_bridge{nullptr};

// Refs keep the order of the windows, so an index that SelectPictureWindows or FindPictureWindow
// returns for the refs also indexes the same windows vector.
std::vector<PictureRef> RefsOf(const std::vector<PictureWindow*>& windows) {
    std::vector<PictureRef> refs;
    refs.reserve(windows.size());
    for (const PictureWindow* window : windows) refs.push_back(window->pictureRef());
    return refs;
}

// Runs the bridge member, or answers `failure` when there is no bridge or the member throws.
template <typename Result, typename Call>
Result Forward(Result failure, Call call) {
    // Reading the global once makes the null check and the call use the same pointer.
    EngineCallbackBridge* bridge = g_bridge.load();
    if (bridge == nullptr) return failure;
    // Any exception is swallowed so none propagates back into the engine's caller, which sees
    // `failure` instead.
    try {
        return call(*bridge);
    } catch (...) {
        return failure;
    }
}

// Same guard as Forward, for slots that return nothing.
template <typename Call>
void ForwardVoid(Call call) {
    EngineCallbackBridge* bridge = g_bridge.load();
    if (bridge == nullptr) return;
    try {
        call(*bridge);
    } catch (...) {
    }
}

// The engine always gets 0 here; the refresh itself may only run later, queued on the bridge's
// thread.
int RefreshViewsTrampoline(int kind, int morph, int side, int location) {
    ForwardVoid([&](EngineCallbackBridge& b) { b.refreshViews(kind, morph, side, location); });
    return 0;
}
void InvalidatePictureRectTrampoline(int morph, int side, int location, int x, int y, int width,
                                     int height) {
    ForwardVoid([&](EngineCallbackBridge& b) {
        b.invalidatePictureRect(morph, side, location, x, y, width, height);
    });
}
int QueryEditModeTrampoline() {
    // With no bridge the engine gets a literal 0 rather than the bridge's own EditModePanZoom
    // default.
    return Forward(0, [](EngineCallbackBridge& b) { return b.queryEditMode(); });
}
void ShowPictureWindowTrampoline(int morph, int side, int location, int fit) {
    ForwardVoid([&](EngineCallbackBridge& b) { b.showPictureWindow(morph, side, location, fit); });
}
void ClosePictureWindowsTrampoline(int morph, int side, int location) {
    ForwardVoid([&](EngineCallbackBridge& b) { b.closePictureWindows(morph, side, location); });
}
void UpdatePictureTitlesTrampoline(int morph, int side, int location) {
    ForwardVoid([&](EngineCallbackBridge& b) { b.updatePictureTitles(morph, side, location); });
}
void RenumberPictureWindowsTrampoline(int first, int last, int delta) {
    ForwardVoid([&](EngineCallbackBridge& b) { b.renumberPictureWindows(first, last, delta); });
}

// The movie slots need no window: they go straight to the media module, behind the same guard.
int IsMovieFileTrampoline(const char* path) {
    // The bridge argument goes unused; it only serves as the guard, so media calls stop once the
    // bridge is detached.
    return Forward(0, [&](EngineCallbackBridge&) { return IsMovieFileCallback(path); });
}
MovieHandle OpenMovieTrampoline(const char* path) {
    return Forward(MovieHandle{nullptr},
                   [&](EngineCallbackBridge&) { return OpenMovieCallback(path); });
}
void CloseMovieTrampoline(MovieHandle movie) {
    ForwardVoid([&](EngineCallbackBridge&) { CloseMovieCallback(movie); });
}
void QueryMovieInfoTrampoline(MovieHandle movie, int* width, int* height, double* seconds) {
    ForwardVoid(
        [&](EngineCallbackBridge&) { QueryMovieInfoCallback(movie, width, height, seconds); });
}
void ReadMovieFrameTrampoline(MovieHandle movie, double seconds, unsigned int* pixels) {
    ForwardVoid([&](EngineCallbackBridge&) { ReadMovieFrameCallback(movie, seconds, pixels); });
}
void ReportPictureLoadFailureTrampoline(int morph, int side, int code, const char* path,
                                        const char* reason) {
    ForwardVoid([&](EngineCallbackBridge& b) {
        b.reportPictureLoadFailure(morph, side, code, path, reason);
    });
}
int ReadClipboardTextTrampoline(char* buffer) {
    return Forward(0, [&](EngineCallbackBridge& b) { return b.readClipboardText(buffer); });
}
int WriteClipboardTextTrampoline(const char* text) {
    return Forward(0, [&](EngineCallbackBridge& b) { return b.writeClipboardText(text); });
}
int ReportProgressTrampoline(int value, const char* text) {
    // The failure answer here is 1, unlike the other int slots in this group, which answer 0.
    return Forward(1, [&](EngineCallbackBridge& b) { return b.reportProgress(value, text); });
}
// Only index 0 maps to the shared recursive lock; any other index does nothing. An exception from
// lock() is swallowed so the callback always returns normally.
void EnterLockTrampoline(int index) {
    try {
        if (index == 0) EngineLock().lock();
    } catch (...) {
    }
}
// Pairs with the enter slot. Because the lock is recursive, each enter by a thread must be matched
// by one leave before another thread can take it.
void LeaveLockTrampoline(int index) {
    if (index == 0) EngineLock().unlock();
}

// The answer the movie-writer slots give when there is no bridge or the call throws.
constexpr int NotSupported = InvalidParam;

int OpenMovieWriterTrampoline(int kind, int fd, const char* name, const char* codec, int frames,
                              int width, int height, unsigned char useAlpha, int loop, float fps,
                              int* canRepeat, MovieWriterHandle* writer) {
    return Forward(NotSupported, [&](EngineCallbackBridge&) {
        return OpenMovieWriterCallback(kind, fd, name, codec, frames, width, height, useAlpha, loop,
                                       fps, canRepeat, writer);
    });
}
int FinishMovieWriterTrampoline(MovieWriterHandle writer) {
    return Forward(NotSupported,
                   [&](EngineCallbackBridge&) { return FinishMovieWriterCallback(writer); });
}
void AbortMovieWriterTrampoline(MovieWriterHandle writer) {
    ForwardVoid([&](EngineCallbackBridge&) { AbortMovieWriterCallback(writer); });
}
void DeleteMovieWriterTrampoline(MovieWriterHandle writer) {
    ForwardVoid([&](EngineCallbackBridge&) { DeleteMovieWriterCallback(writer); });
}
int WriteMovieFrameTrampoline(MovieWriterHandle writer, const unsigned int* pixels, int index,
                              int count) {
    return Forward(NotSupported, [&](EngineCallbackBridge&) {
        return WriteMovieFrameCallback(writer, pixels, index, count);
    });
}
int RepeatMovieFramesTrampoline(MovieWriterHandle writer, int first, int count) {
    return Forward(NotSupported, [&](EngineCallbackBridge&) {
        return RepeatMovieFramesCallback(writer, first, count);
    });
}
int BuildMovieEmbedHtmlTrampoline(MovieWriterHandle writer, const char* folder,
                                  const char* fileName, char* buffer) {
    return Forward(0, [&](EngineCallbackBridge&) {
        return BuildMovieEmbedHtmlCallback(writer, folder, fileName, buffer);
    });
}

// Lets the HTTP paths zero the reported length without checking the pointer each time.
void ClearLength(int* length) {
    if (length != nullptr) *length = 0;
}

// The HTTP slots report no bytes whenever they answer failure without a transport's answer.
template <typename Call>
int ForwardHttp(int* length, Call call) {
    EngineCallbackBridge* bridge = g_bridge.load();
    if (bridge != nullptr) {
        try {
            return call(*bridge);
        } catch (...) {
        }
    }
    ClearLength(length);
    return 0;
}

int HttpGetTrampoline(const char* url, char* buffer, int* length) {
    return ForwardHttp(length,
                       [&](EngineCallbackBridge& b) { return b.httpGet(url, buffer, length); });
}
int HttpPostFormTrampoline(const char* url, const char** names, const char** fileNames,
                           const char** values, const int* lengths, char* buffer, int* length,
                           const char* cookies, char* cookieBuffer, int* cookieLength) {
    return ForwardHttp(length, [&](EngineCallbackBridge& b) {
        return b.httpPostForm(url, names, fileNames, values, lengths, buffer, length, cookies,
                              cookieBuffer, cookieLength);
    });
}
int HttpPostRelatedTrampoline(const char* url, const char** headerLines, const char** contentTypes,
                              const char** transferEncodings, const char** data, const int* lengths,
                              char* buffer, int* length) {
    return ForwardHttp(length, [&](EngineCallbackBridge& b) {
        return b.httpPostRelated(url, headerLines, contentTypes, transferEncodings, data, lengths,
                                 buffer, length);
    });
}

}  // namespace

// The function-local static is built on first use and shared by the enter and leave lock slots.
// Being recursive, it can be taken again by a thread that already holds it.
std::recursive_mutex& EngineLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Two-call protocol: a null buffer only asks for the size, which is the byte count plus one for
// the terminator. With a buffer, the text is copied only when the string already in it has exactly
// the clipboard's length; otherwise an empty string is written. Example: with clipboard "abc", the
// call returns 4; a buffer holding "xyz" becomes "abc", and a buffer holding "" stays "". A null
// clipboard returns 0.
int ClipboardTextTwoCall(const std::string* clipboard, char* buffer) {
    if (clipboard == nullptr) return 0;
    if (buffer != nullptr) {
        if (std::strlen(buffer) == clipboard->size()) {
            std::memcpy(buffer, clipboard->c_str(), clipboard->size() + 1);
        } else {
            buffer[0] = '\0';
        }
    }
    return static_cast<int>(clipboard->size()) + 1;
}

EngineCallbackBridge::EngineCallbackBridge(BridgeHost* host, QObject* parent)
    : QObject(parent), m_host(host) {}

// The global is cleared only if it still points at this bridge, so destroying an older bridge does
// not detach a newer one.
EngineCallbackBridge::~EngineCallbackBridge() {
    EngineCallbackBridge* self = this;
    g_bridge.compare_exchange_strong(self, nullptr);
}

// The members are atomics read with load() by the HTTP methods on any thread. A null function
// makes that slot answer 0 with the length cleared.
void EngineCallbackBridge::setHttpFunctions(HttpGetFn get, HttpPostFormFn postForm,
                                            HttpPostRelatedFn postRelated) {
    m_httpGet = get;
    m_httpPostForm = postForm;
    m_httpPostRelated = postRelated;
}

// Compares against the QObject's thread affinity, not necessarily the GUI thread.
bool EngineCallbackBridge::onOwnThread() const {
    return QThread::currentThread() == thread();
}

// Gives -1 whenever the engine call fails; it serves as the morph-type lookup that
// showPictureWindow hands to FindPictureWindow.
int EngineCallbackBridge::morphTypeOf(int morph) const {
    int type = -1;
    return TheEngine().GetMorphType(morph, &type) == 0 ? type : -1;
}

void EngineCallbackBridge::refreshViews(int kind, int morph, int side, int location) {
    if (!onOwnThread()) {
        // The lambda copies the arguments by value and returns at once, so the engine does not
        // wait for the refresh; the queued call passes the thread check on re-entry.
        QMetaObject::invokeMethod(
            this, [=, this] { refreshViews(kind, morph, side, location); }, Qt::QueuedConnection);
        return;
    }
    if (m_host == nullptr) return;
    switch (kind) {
        // For each matching window, the scroll size changes only when the engine reports a size,
        // but the window is repainted either way.
        case ToInt(ViewRefreshKind::PictureViews): {
            const std::vector<PictureWindow*> windows = m_host->pictureWindows();
            for (size_t i : SelectPictureWindows(RefsOf(windows), {morph, side, location})) {
                const PictureRef ref = windows[i]->pictureRef();
                int width = 0;
                int height = 0;
                if (TheEngine().GetPictureViewSize(ref.morph, ref.side, ref.location, &width,
                                                   &height) == 0) {
                    windows[i]->setScrollSize(width, height);
                }
                windows[i]->repaintNow();
            }
            break;
        }
        case ToInt(ViewRefreshKind::Timeline):
            m_host->refreshTimeline();
            break;
        case ToInt(ViewRefreshKind::Preview):
            m_host->markPreviewChanged();
            break;
        // Unknown kinds are ignored.
        default:
            break;
    }
}

void EngineCallbackBridge::invalidatePictureRect(int morph, int side, int location, int x, int y,
                                                 int width, int height) {
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(
            this, [=, this] { invalidatePictureRect(morph, side, location, x, y, width, height); },
            Qt::QueuedConnection);
        return;
    }
    if (m_host == nullptr) return;
    const std::vector<PictureWindow*> windows = m_host->pictureWindows();
    // Only the one window FindPictureWindow picks is invalidated; a negative result means no
    // window matched and nothing happens.
    const int found = FindPictureWindow(RefsOf(windows), {morph, side, location}, false, {});
    if (found >= 0) windows[size_t(found)]->invalidatePictureRect(x, y, width, height);
}

int EngineCallbackBridge::queryEditMode() {
    // A query cannot be queued and still answer, so calls from other threads and calls without a
    // host get pan/zoom.
    if (!onOwnThread() || m_host == nullptr) return ToInt(EditMode::EditModePanZoom);
    // Several tools share a mode; for example, both moving and adding dots report EditModeDots.
    switch (m_host->currentToolCommand()) {
        case ID_TOOLS_MOVEDOTS:
        case ID_TOOLS_ADDDOTS:
            return ToInt(EditMode::EditModeDots);
        case ID_TOOLS_SELECTDOTS:
            return ToInt(EditMode::EditModeSelectDots);
        case ID_TOOLS_MOVELINES:
        case ID_TOOLS_CONNECTDOTS:
        case ID_TOOLS_DRAWLINES:
            return ToInt(EditMode::EditModeLines);
        case ID_TOOLS_SELECTLINES:
            return ToInt(EditMode::EditModeSelectLines);
        default:
            return ToInt(EditMode::EditModePanZoom);
    }
}

void EngineCallbackBridge::showPictureWindow(int morph, int side, int location, int fitToWindow) {
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(
            this, [=, this] { showPictureWindow(morph, side, location, fitToWindow); },
            Qt::QueuedConnection);
        return;
    }
    if (m_host == nullptr) return;
    // No return sits between here and the re-enable at the end, so updates come back on every path
    // that returns normally.
    m_host->setFrameUpdatesEnabled(false);
    const std::vector<PictureWindow*> windows = m_host->pictureWindows();
    // Unlike the other lookups, this one passes true and a morph-type lookup, so the match can
    // depend on morphTypeOf.
    const int found = FindPictureWindow(RefsOf(windows), {morph, side, location}, true,
                                        [this](int m) { return morphTypeOf(m); });
    PictureWindow* window = nullptr;
    bool fit = fitToWindow != 0;
    if (found >= 0) {
        window = windows[size_t(found)];
        window->activate();
    } else {
        window = m_host->openPictureFrame(morph, side, location);
        // A newly opened window is always fitted, whatever fitToWindow says.
        fit = true;
    }
    if (window != nullptr) {
        // Only when both side and location are given does the window move to that location, sync
        // the input movie to the key's frame if the engine finds one, and take focus.
        if (side != -1 && location != -1) {
            PictureRef ref = window->pictureRef();
            // Morph and side come from the window's own ref, not from the arguments; only the
            // location is replaced.
            ref.location = location;
            window->setPictureRef(ref);
            EngineApi& engine = TheEngine();
            int frame = 0;
            if (engine.GetFrameOfKey(ref.morph, ref.side, location, &frame) == 0)
                engine.SetInputMovieFrame(ref.morph, ref.side, frame);
            engine.SetFocusPicture(ref.morph, ref.side, ref.location);
        }
        if (fit) {
            m_host->refreshWindowTabs();
            window->fitToWindow();
        }
    }
    m_host->setFrameUpdatesEnabled(true);
}

void EngineCallbackBridge::closePictureWindows(int morph, int side, int location) {
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(
            this, [=, this] { closePictureWindows(morph, side, location); }, Qt::QueuedConnection);
        return;
    }
    if (m_host == nullptr) return;
    const std::vector<PictureWindow*> windows = m_host->pictureWindows();
    // A negative morph, or a negative side together with a negative location, closes every window
    // the selection matches.
    if (morph < 0 || (side < 0 && location < 0)) {
        for (size_t i : SelectPictureWindows(RefsOf(windows), {morph, side, location}))
            windows[i]->destroyWindow();
        return;
    }
    const int found = FindPictureWindow(RefsOf(windows), {morph, side, location}, false, {});
    if (found < 0) return;
    PictureWindow* window = windows[size_t(found)];
    // With a morph and only one of side or location given, the single found window is closed.
    if (side == -1 || location == -1) {
        window->destroyWindow();
        return;
    }
    // An input-movie key frame went away: the window stays, on the nearest remaining one.
    EngineApi& engine = TheEngine();
    PictureRef ref = window->pictureRef();
    int frame = 0;
    // The status is not checked, so frame stays 0 if the engine cannot report it.
    engine.GetInputMovieFrame(ref.morph, ref.side, &frame);
    int nearest = -1;
    // When no nearest key frame is found, the window's location becomes -1.
    if (engine.FindNearestMovieKeyFrame(ref.morph, ref.side, frame, &nearest) != 0) nearest = -1;
    ref.location = nearest;
    window->setPictureRef(ref);
    engine.SetFocusPicture(ref.morph, ref.side, ref.location);
    window->repaintNow();
}

void EngineCallbackBridge::updatePictureTitles(int morph, int side, int location) {
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(
            this, [=, this] { updatePictureTitles(morph, side, location); }, Qt::QueuedConnection);
        return;
    }
    if (m_host == nullptr) return;
    const std::vector<PictureWindow*> windows = m_host->pictureWindows();
    for (size_t i : SelectPictureWindows(RefsOf(windows), {morph, side, location})) {
        const PictureRef ref = windows[i]->pictureRef();
        std::string title;
        EngineApi& engine = TheEngine();
        // The caption changes only when QueryEngineText reports success; a window whose title
        // query fails keeps its old caption.
        if (QueryEngineText(
                [&](char* buffer, int* size) {
                    return engine.GetPictureTitleLong(ref.morph, ref.side, ref.location, buffer,
                                                      size);
                },
                &title)) {
            windows[i]->setCaption(PictureTitleToAnsi(title));
        }
    }
}

void EngineCallbackBridge::renumberPictureWindows(int first, int last, int delta) {
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(
            this, [=, this] { renumberPictureWindows(first, last, delta); }, Qt::QueuedConnection);
        return;
    }
    if (m_host == nullptr) return;
    for (PictureWindow* window : m_host->pictureWindows()) {
        PictureRef ref = window->pictureRef();
        // The range is inclusive. Example: first 3, last 5, delta -1 turns morphs 3, 4 and 5 into
        // 2, 3 and 4, and leaves the others alone. Only window refs change; the engine is not
        // called.
        if (ref.morph >= first && ref.morph <= last) {
            ref.morph += delta;
            window->setPictureRef(ref);
        }
    }
}

void EngineCallbackBridge::reportPictureLoadFailure(int morph, int side, int code, const char* path,
                                                    const char* reason) {
    // A prompt needs the UI thread and an answer; from elsewhere the load just fails.
    if (!onOwnThread()) return;
    // With no host the dialogs get no parent.
    QWidget* parent = m_host != nullptr ? m_host->dialogParent() : nullptr;
    const QString file = QFile::decodeName(path != nullptr ? path : "");
    // A picture that loaded only in part stays, as Load Picture keeps it: a warning, no prompt.
    if (code == EngineResult::Ok) {
        // A warning for the same cleaned path is shown once per active PictureWarningScope.
        if (!firstWarningOf(file)) return;
        ShowMessage(parent,
                    DamagedPictureWarning(QByteArray(path != nullptr ? path : ""),
                                          QString::fromUtf8(reason != nullptr ? reason : "")),
                    MessageKind::Warning);
        return;
    }
    // Another file would not fit either: the pictures refused for lack of memory are told in
    // one message once the load that refused them has ended, instead of a prompt for each.
    if (code == EngineResult::NoMemory) {
        // Only the first refusal of a batch posts the queued message. Because it is queued, it
        // runs after control returns to the event loop, so refusals reported meanwhile join the
        // list. Example: three refusals in one load give one post and a list of three.
        if (m_memoryRefusals.isEmpty())
            QMetaObject::invokeMethod(this, &EngineCallbackBridge::showMemoryRefusals,
                                      Qt::QueuedConnection);
        m_memoryRefusals << QByteArray(path != nullptr ? path : "");
        return;
    }
    // A file that may load another time (no permission, an I/O error) keeps its place.
    const bool kept = !UnloadedPictureName(TheEngine(), morph, side).empty();
    const QString text =
        PictureLoadFailureText(QByteArray(path != nullptr ? path : ""), code,
                               QString::fromUtf8(reason != nullptr ? reason : "")) +
        (kept ? LookupText("ERR_PICTURE_LOADFAIL_KEPT") : QString()) +
        LookupText("ERR_PICTURE_LOADFAIL_PROMPT");

    // The loading operation shows a wait cursor; the question gets the normal one.
    const bool waitCursor = QApplication::overrideCursor() != nullptr;
    if (waitCursor) QApplication::restoreOverrideCursor();
    const MessageAnswer answer =
        ShowMessage(parent, text, MessageKind::Question, MessageButtons::YesNo);
    if (waitCursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    // Yes opens a file browse for the same morph and side.
    if (answer == MessageAnswer::Yes && m_host != nullptr) m_host->browsePicture(morph, side);
}

bool EngineCallbackBridge::firstWarningOf(const QString& file) {
    // With no scope active, every warning is shown.
    if (m_warnedPictures == nullptr) return true;
    // Cleaning the path makes "a/./b.png" and "a/b.png" count as one file.
    const QString key = QDir::cleanPath(file);
    if (m_warnedPictures->contains(key)) return false;
    m_warnedPictures->insert(key);
    return true;
}

void EngineCallbackBridge::showMemoryRefusals() {
    // Taking the list out before the message is shown means a refusal reported while the message
    // is up starts a new batch with its own queued call.
    const QList<QByteArray> files = std::exchange(m_memoryRefusals, {});
    if (files.isEmpty()) return;
    QStringList listed;
    // Example: with 15 refused files, 12 names are listed and the "more" text gets 3.
    for (const QByteArray& file : files.mid(0, ListedMemoryRefusals)) listed << ShownFileName(file);
    QString text = LookupText("ERR_PICTURES_NOMEM1") + listed.join('\n');
    if (files.size() > ListedMemoryRefusals)
        text += LookupText("ERR_PICTURES_NOMEM_MORE").arg(files.size() - ListedMemoryRefusals);
    text += LookupText("ERR_PICTURES_NOMEM2");
    ShowMessage(m_host != nullptr ? m_host->dialogParent() : nullptr, text, MessageKind::Warning);
}

int EngineCallbackBridge::readClipboardText(char* buffer) {
    // Reading needs an answer, so calls from other threads get 0 instead of being queued.
    if (!onOwnThread()) return 0;
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard == nullptr) return 0;
    const QString text = clipboard->text();
    // A null string means no text; an empty, non-null string goes on and yields a size of 1.
    if (text.isNull()) return 0;
    // Sizes are in UTF-8 bytes, not characters.
    const std::string bytes = text.toUtf8().toStdString();
    return ClipboardTextTwoCall(&bytes, buffer);
}

int EngineCallbackBridge::writeClipboardText(const char* text) {
    // The text is copied into a QString first, so the queued call does not depend on the caller's
    // buffer after this returns.
    const QString copy = QString::fromUtf8(text != nullptr ? text : "");
    if (!onOwnThread()) {
        QMetaObject::invokeMethod(
            this, [copy] { QApplication::clipboard()->setText(copy); }, Qt::QueuedConnection);
        // Reports 1 before the clipboard has actually been set.
        return 1;
    }
    QApplication::clipboard()->setText(copy);
    return 1;
}

int EngineCallbackBridge::reportProgress(int value, const char* text) {
    // No thread check here; the call goes straight to RenderProgress.
    return RenderProgress().report(value, text);
}

int EngineCallbackBridge::httpGet(const char* url, char* buffer, int* length) {
    // Loading once makes the null check and the call use the same function pointer.
    const HttpGetFn get = m_httpGet.load();
    if (get == nullptr) {
        ClearLength(length);
        return 0;
    }
    return get(url, buffer, length);
}

int EngineCallbackBridge::httpPostForm(const char* url, const char** names, const char** fileNames,
                                       const char** values, const int* lengths, char* buffer,
                                       int* length, const char* cookies, char* cookieBuffer,
                                       int* cookieLength) {
    const HttpPostFormFn post = m_httpPostForm.load();
    if (post == nullptr) {
        ClearLength(length);
        return 0;
    }
    return post(url, names, fileNames, values, lengths, buffer, length, cookies, cookieBuffer,
                cookieLength);
}

int EngineCallbackBridge::httpPostRelated(const char* url, const char** headerLines,
                                          const char** contentTypes, const char** transferEncodings,
                                          const char** data, const int* lengths, char* buffer,
                                          int* length) {
    const HttpPostRelatedFn post = m_httpPostRelated.load();
    if (post == nullptr) {
        ClearLength(length);
        return 0;
    }
    return post(url, headerLines, contentTypes, transferEncodings, data, lengths, buffer, length);
}

void InstallEngineCallbacks(EngineCallbackBridge* bridge) {
    // The global is set before the slots are registered, so a slot called during registration
    // already finds the bridge.
    g_bridge = bridge;
    SetRefreshViewsCallback(RefreshViewsTrampoline);
    SetInvalidatePictureRectCallback(InvalidatePictureRectTrampoline);
    SetQueryEditModeCallback(QueryEditModeTrampoline);
    SetShowPictureWindowCallback(ShowPictureWindowTrampoline);
    SetClosePictureWindowsCallback(ClosePictureWindowsTrampoline);
    SetUpdatePictureTitlesCallback(UpdatePictureTitlesTrampoline);
    SetRenumberPictureWindowsCallback(RenumberPictureWindowsTrampoline);
    SetIsMovieFileCallback(IsMovieFileTrampoline);
    SetOpenMovieCallback(OpenMovieTrampoline);
    SetCloseMovieCallback(CloseMovieTrampoline);
    SetQueryMovieInfoCallback(QueryMovieInfoTrampoline);
    SetReadMovieFrameCallback(ReadMovieFrameTrampoline);
    SetReportPictureLoadFailureCallback(ReportPictureLoadFailureTrampoline);
    SetReadClipboardTextCallback(ReadClipboardTextTrampoline);
    SetWriteClipboardTextCallback(WriteClipboardTextTrampoline);
    SetReportProgressCallback(ReportProgressTrampoline);
    // The lock slots use EngineLock, not the bridge, so they keep working after detach.
    SetEnterLockCallback(EnterLockTrampoline);
    SetLeaveLockCallback(LeaveLockTrampoline);
    SetOpenMovieWriterCallback(OpenMovieWriterTrampoline);
    SetFinishMovieWriterCallback(FinishMovieWriterTrampoline);
    SetAbortMovieWriterCallback(AbortMovieWriterTrampoline);
    SetDeleteMovieWriterCallback(DeleteMovieWriterTrampoline);
    SetWriteMovieFrameCallback(WriteMovieFrameTrampoline);
    SetRepeatMovieFramesCallback(RepeatMovieFramesTrampoline);
    SetBuildMovieEmbedHtmlCallback(BuildMovieEmbedHtmlTrampoline);
    SetHttpGetCallback(HttpGetTrampoline);
    SetHttpPostFormCallback(HttpPostFormTrampoline);
    SetHttpPostRelatedCallback(HttpPostRelatedTrampoline);
}

void DetachEngineCallbacks() {
    // The slots stay registered; from now on the trampolines answer their failure values.
    g_bridge = nullptr;
}

// Seeds the set with cleaned paths and swaps it into the bridge, remembering the previous set so
// scopes can nest. The bridge is taken once, at construction.
PictureWarningScope::PictureWarningScope(const QStringList& alreadyWarned)
    : m_bridge(g_bridge.load()) {
    for (const QString& file : alreadyWarned) m_warned.insert(QDir::cleanPath(file));
    if (m_bridge != nullptr) m_outer = std::exchange(m_bridge->m_warnedPictures, &m_warned);
}

// Restoring the remembered set means nested scopes must end in reverse order of their
// construction.
PictureWarningScope::~PictureWarningScope() {
    // The bridge may have been detached while the load ran.
    if (m_bridge != nullptr && g_bridge.load() == m_bridge) m_bridge->m_warnedPictures = m_outer;
}
