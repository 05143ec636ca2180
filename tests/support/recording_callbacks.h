#pragma once

#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"

// A fake host for engine tests: installs every callback slot, records each call as text
// ("RefreshViews(1,0,-1,-1)") and answers with the values set here. One instance at a time.
class RecordingCallbacks {
public:
    RecordingCallbacks();
    ~RecordingCallbacks();
    RecordingCallbacks(const RecordingCallbacks&) = delete;
    RecordingCallbacks& operator=(const RecordingCallbacks&) = delete;

    static RecordingCallbacks& Current();

    std::vector<std::string> calls;
    void Clear() { calls.clear(); }
    // The recorded calls whose text starts with the prefix.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    int editMode = 0;
    int progressResult = 1;
    bool hasClipboardText = false;
    std::string clipboardText;
    int isMovieResult = 0;

    // Installs the seven movie-writer slots as a fake movie writer that records its calls
    // (pixel pointers as the first pixel's value; the file's descriptor aside, in
    // movieDescriptor) and answers with the values below.
    void InstallMovieWriter();
    int movieDescriptor = -1;
    int movieOpenResult = 0;
    int movieCanRepeat = 1;
    int movieFrameResult = 0;
    int movieFinishResult = 0;
    std::string movieEmbedText = "<embed>\r\n";
};
