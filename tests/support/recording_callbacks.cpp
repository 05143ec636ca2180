/*
 * Fakes the engine's host. The constructor fills the callback slots with lambdas that append each
 * call as text to the live instance's calls and answer from its public fields; InstallMovieWriter
 * adds the movie-writer slots on demand. The lambdas capture nothing and reach that instance only
 * through g_current, which the constructor sets and the destructor clears, so exactly one instance
 * must be live before any callback fires.
 */
#include "tests/support/recording_callbacks.h"

#include <cstring>
#include <sstream>

namespace {

RecordingCallbacks* g_current = nullptr;

template <typename... Args>
void Record(const char* name, Args... args) {
    std::ostringstream text;
    text << name << '(';
    bool first = true;
    ((text << (first ? "" : ",") << args, first = false), ...);
    text << ')';
    g_current->calls.push_back(text.str());
}

const char* Str(const char* s) {
    // Null pointers are recorded as "(null)" rather than streamed.
    return s ? s : "(null)";
}

}  // namespace

RecordingCallbacks::RecordingCallbacks() {
    // Set first, since every callback installed below reads it.
    g_current = this;
    SetRefreshViewsCallback([](int kind, int morph, int picture, int key) {
        Record("RefreshViews", kind, morph, picture, key);
        return 0;
    });
    SetInvalidatePictureRectCallback(
        [](int morph, int picture, int key, int x, int y, int w, int h) {
            Record("InvalidatePictureRect", morph, picture, key, x, y, w, h);
        });
    SetQueryEditModeCallback([] { return g_current->editMode; });
    SetShowPictureWindowCallback([](int morph, int picture, int key, int fit) {
        Record("ShowPictureWindow", morph, picture, key, fit);
    });
    SetClosePictureWindowsCallback([](int morph, int picture, int key) {
        Record("ClosePictureWindows", morph, picture, key);
    });
    SetUpdatePictureTitlesCallback([](int morph, int picture, int key) {
        Record("UpdatePictureTitles", morph, picture, key);
    });
    SetRenumberPictureWindowsCallback([](int first, int last, int delta) {
        Record("RenumberPictureWindows", first, last, delta);
    });
    SetIsMovieFileCallback([](const char* path) {
        Record("IsMovieFile", Str(path));
        return g_current->isMovieResult;
    });
    SetReportPictureLoadFailureCallback(
        [](int morph, int picture, int code, const char* path, const char* reason) {
            Record("ReportPictureLoadFailure", morph, picture, code, Str(path), Str(reason));
        });
    SetReadClipboardTextCallback([](char* buffer) {
        // Without clipboard text the answer is 0. With it, the answer is the text's length plus
        // the terminator ("abc" gives 4), and a buffer is filled only when the string already in
        // it has that length; otherwise it is emptied.
        if (!g_current->hasClipboardText) return 0;
        const std::string& text = g_current->clipboardText;
        if (buffer != nullptr) {
            if (std::strlen(buffer) == text.size())
                std::memcpy(buffer, text.c_str(), text.size() + 1);
            else
                buffer[0] = '\0';
        }
        return static_cast<int>(text.size()) + 1;
    });
    SetWriteClipboardTextCallback([](const char* text) {
        g_current->hasClipboardText = true;
        g_current->clipboardText = Str(text);
        Record("WriteClipboardText");
        return 1;
    });
    SetReportProgressCallback([](int value, const char* text) {
        Record("ReportProgress", value, Str(text));
        return g_current->progressResult;
    });
    SetEnterLockCallback([](int index) { Record("EnterLock", index); });
    SetLeaveLockCallback([](int index) { Record("LeaveLock", index); });
}

void RecordingCallbacks::InstallMovieWriter() {
    // The address of this static serves as the fake writer's handle, and the callbacks below
    // record whether they were handed it.
    static int handle = 0;
    SetOpenMovieWriterCallback([](int kind, int fd, const char* name, const char* codec, int frames,
                                  int width, int height, unsigned char useAlpha, int loop,
                                  float fps, int* canRepeat, MovieWriterHandle* writer) {
        Record("OpenMovieWriter", kind, Str(name), Str(codec), frames, width, height, int{useAlpha},
               loop, fps);
        g_current->movieDescriptor = fd;
        *canRepeat = g_current->movieCanRepeat;
        if (g_current->movieOpenResult == 0) *writer = &handle;
        return g_current->movieOpenResult;
    });
    SetFinishMovieWriterCallback([](MovieWriterHandle writer) {
        Record("FinishMovieWriter", writer == &handle);
        return g_current->movieFinishResult;
    });
    SetAbortMovieWriterCallback(
        [](MovieWriterHandle writer) { Record("AbortMovieWriter", writer == &handle); });
    SetDeleteMovieWriterCallback(
        [](MovieWriterHandle writer) { Record("DeleteMovieWriter", writer == &handle); });
    SetWriteMovieFrameCallback(
        [](MovieWriterHandle writer, const unsigned int* pixels, int index, int count) {
            // A frame is recorded by its first pixel's value, or 0 when there are no pixels.
            Record("WriteMovieFrame", writer == &handle, pixels != nullptr ? pixels[0] : 0u, index,
                   count);
            return g_current->movieFrameResult;
        });
    SetRepeatMovieFramesCallback([](MovieWriterHandle writer, int first, int count) {
        Record("RepeatMovieFrames", writer == &handle, first, count);
        return g_current->movieFrameResult;
    });
    SetBuildMovieEmbedHtmlCallback([](MovieWriterHandle writer, const char* folder,
                                      const char* file, char* buffer) {
        Record("BuildMovieEmbedHtml", writer == &handle, Str(folder), Str(file), buffer != nullptr);
        const std::string& text = g_current->movieEmbedText;
        // With a null buffer only the size is reported: the default "<embed>\r\n" gives 10.
        if (buffer != nullptr) std::memcpy(buffer, text.c_str(), text.size() + 1);
        return static_cast<int>(text.size()) + 1;
    });
}

RecordingCallbacks::~RecordingCallbacks() {
    // Clears the engine's callbacks before dropping the pointer they read.
    ClearEngineCallbacks();
    g_current = nullptr;
}

RecordingCallbacks& RecordingCallbacks::Current() {
    // Only meaningful while an instance lives, since g_current is null otherwise.
    return *g_current;
}

std::vector<std::string> RecordingCallbacks::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
}
