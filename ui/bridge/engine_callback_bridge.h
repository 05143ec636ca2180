#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <string>

#include "engine/core/engine_callbacks.h"

class BridgeHost;

// The user interface's side of the engine's 28 callbacks. Static trampolines registered with
// the engine forward to the one installed bridge object; each trampoline answers its slot's
// failure value when no bridge is installed or the call throws, so no exception reaches the
// engine. Slots reached from another thread than the bridge's (the render worker, a movie
// reader, a sharing worker) never touch a widget: notices are posted to the UI thread, and the
// slots that must answer at once answer their failure value.
class EngineCallbackBridge : public QObject {
    Q_OBJECT

public:
    explicit EngineCallbackBridge(BridgeHost* host, QObject* parent = nullptr);
    ~EngineCallbackBridge() override;

    // The HTTP transport (three functions with the engine's slot signatures). Until one is set
    // the HTTP slots answer status 0 with an empty body: no connection.
    // The frame the window slots act on; null while there is none.
    void setHost(BridgeHost* host) { m_host = host; }

    void setHttpFunctions(HttpGetFn get, HttpPostFormFn postForm, HttpPostRelatedFn postRelated);

    void refreshViews(int kind, int morph, int side, int location);
    void invalidatePictureRect(int morph, int side, int location, int x, int y, int width,
                               int height);
    int queryEditMode();
    void showPictureWindow(int morph, int side, int location, int fitToWindow);
    void closePictureWindows(int morph, int side, int location);
    void updatePictureTitles(int morph, int side, int location);
    void renumberPictureWindows(int first, int last, int delta);
    void reportPictureLoadFailure(int morph, int side, int code, const char* path,
                                  const char* reason);
    int readClipboardText(char* buffer);
    int writeClipboardText(const char* text);
    int reportProgress(int value, const char* text);
    int httpGet(const char* url, char* buffer, int* length);
    int httpPostForm(const char* url, const char** names, const char** fileNames,
                     const char** values, const int* lengths, char* buffer, int* length,
                     const char* cookies, char* cookieBuffer, int* cookieLength);
    int httpPostRelated(const char* url, const char** headerLines, const char** contentTypes,
                        const char** transferEncodings, const char** data, const int* lengths,
                        char* buffer, int* length);

private:
    bool onOwnThread() const;
    int morphTypeOf(int morph) const;
    // The one message for the pictures refused for lack of memory since it was last shown.
    void showMemoryRefusals();
    // False when a warning scope is open and has already told of the file; marks it told.
    bool firstWarningOf(const QString& file);

    friend class PictureWarningScope;

    BridgeHost* m_host;
    std::atomic<HttpGetFn> m_httpGet{nullptr};
    std::atomic<HttpPostFormFn> m_httpPostForm{nullptr};
    std::atomic<HttpPostRelatedFn> m_httpPostRelated{nullptr};
    QList<QByteArray> m_memoryRefusals;         // their paths, in the order they were refused
    QSet<QString>* m_warnedPictures = nullptr;  // the open warning scope's files
};

// Opened around a layout load on the UI thread: while it lives, the installed bridge warns of a
// picture that loaded only in part once per file, however many sides use it, and not at all
// for a file the user was warned of just before the load (`alreadyWarned`). Pictures that
// cannot be loaded at all are asked about as before.
class PictureWarningScope {
public:
    explicit PictureWarningScope(const QStringList& alreadyWarned = {});
    ~PictureWarningScope();
    PictureWarningScope(const PictureWarningScope&) = delete;
    PictureWarningScope& operator=(const PictureWarningScope&) = delete;

private:
    EngineCallbackBridge* m_bridge;
    QSet<QString> m_warned;
    QSet<QString>* m_outer = nullptr;
};

// Makes the bridge the target of the trampolines and registers all 28 slots with the engine, in
// slot order. The movie slots go to the media module's reader and writer.
void InstallEngineCallbacks(EngineCallbackBridge* bridge);
// Clears the trampolines' target; called before ShutdownEngine. Later calls answer failure.
void DetachEngineCallbacks();

// The engine's lock around its movie-frame cache. Recursive, as the engine may re-enter it.
std::recursive_mutex& EngineLock();

// The clipboard's two-call rule: without a buffer, the needed size (length + 1), 0 when there
// is no text. With a buffer whose pre-filled length equals the text's, the text is copied;
// with any other length (the clipboard changed between the calls) the buffer becomes empty.
int ClipboardTextTwoCall(const std::string* clipboard, char* buffer);
