#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Layout;

// Morphs changed since the last end of an edit; (-1, -1) when none.
struct MorphRange {
    int first = -1;
    int last = -1;
};

// The engine's own state of the open layout. Each area of the engine (editing, undo, text,
// rendering) keeps its further globals beside its code and resets them from InitEngine and
// ShutdownEngine, so the engine can be started and stopped repeatedly in one process.
struct EngineGlobals {
    EngineGlobals();
    ~EngineGlobals();

    std::unique_ptr<Layout> CurrentLayout;
    std::unique_ptr<Layout> SavedLayout;
    std::optional<std::string> CurrentLayoutPath;
    MorphRange ChangedMorphRange;
};

EngineGlobals& Engine();

// The open layout or nullptr.
inline Layout* CurrentLayout() {
    return Engine().CurrentLayout.get();
}

constexpr int LastEngineMessageSize = 512;

// The last message of the picture loader or the image library; valid until the next
// engine call that may change it.
const char* LastEngineMessage();

// Replaces the whole message; a longer text is cut at a UTF-8 character boundary to fit.
void SetLastEngineMessage(std::string_view text);
// While a sink is set, messages stored on this thread (the image library's included) go to
// the sink instead: helper threads that decode or encode must not race on the one message
// buffer, and hand what they kept to the caller's thread. Null restores the buffer.
void KeepEngineMessagesOnThisThread(std::string* sink);
