#include "engine/core/engine_globals.h"

#include <cstring>

#include "engine/model/layout.h"

namespace {

char g_lastEngineMessage[LastEngineMessageSize] = "";

}  // namespace

EngineGlobals::EngineGlobals() = default;
EngineGlobals::~EngineGlobals() = default;

EngineGlobals& Engine() {
    static EngineGlobals globals;
    return globals;
}

namespace {
thread_local std::string* g_messageSink = nullptr;
}  // namespace

const char* LastEngineMessage() {
    // A thread that keeps its messages reads back its own.
    return g_messageSink != nullptr ? g_messageSink->c_str() : g_lastEngineMessage;
}

void KeepEngineMessagesOnThisThread(std::string* sink) {
    g_messageSink = sink;
}

void SetLastEngineMessage(std::string_view text) {
    if (g_messageSink != nullptr) {
        g_messageSink->assign(text);
        return;
    }
    size_t length = text.size();
    if (length > LastEngineMessageSize - 1) {
        length = LastEngineMessageSize - 1;
        // Do not leave half a UTF-8 sequence at the end.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(g_lastEngineMessage, text.data(), length);
    g_lastEngineMessage[length] = '\0';
}
