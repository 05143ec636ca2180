/*
 * Holds the process-wide state that decides whether a layout may be replaced right now: a held
 * flag per guard, a count of running renders, and the modal widget Qt reports as active. It also
 * turns engine result codes into shown text, with ErrorTextKey feeding ErrorText, which feeds
 * FileFailureText. Control messages are read from the engine in two calls, a count first and then
 * the filled arrays. Each message that matches a trigger goes to the current sink, which by
 * default only logs it.
 */
#include "app/frame/layout_guard.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>

#include "engine/core/engine_result.h"
#include "ui/bridge/engine_facade.h"
#include "ui/text/file_failure_text.h"
#include "ui/text/text_helpers.h"

namespace {

Q_LOGGING_CATEGORY(controlMessages, "tavrolin.controlmessages")

int g_rendersRunning = 0;

class LoggingSink : public ControlMessageSink {
public:
    void skip(const LayoutControlMessage& message) override {
        qCInfo(controlMessages,
               "layout control message not sent (trigger %d, window %d, message %d, data %d)",
               message.trigger, message.window, message.message, message.data);
    }
};

// A function-local static, so the logging sink exists before its first use; callers replace the
// sink by assigning through the returned reference.
ControlMessageSink*& CurrentSink() {
    static LoggingSink logging;
    static ControlMessageSink* current = &logging;
    return current;
}

}  // namespace

// Checks in order: already held, a render count above zero, then a modal widget other than the
// caller. Only success sets the flag, so each true must be paired with release.
bool LayoutBusyGuard::tryTake(QWidget* caller) {
    if (m_held || IsRenderRunning()) return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != caller) return false;
    m_held = true;
    return true;
}

// Counts rather than flags, so overlapping renders keep IsRenderRunning true until the last one is
// destroyed.
ScopedRenderActivity::ScopedRenderActivity() {
    ++g_rendersRunning;
}

ScopedRenderActivity::~ScopedRenderActivity() {
    --g_rendersRunning;
}

bool IsRenderRunning() {
    return g_rendersRunning > 0;
}

// Zero maps to "!" and codes without an engine key map to "?". Both are one character long, which
// is how ErrorText tells them apart.
QString ErrorTextKey(int code) {
    if (code == 0) return QStringLiteral("!");
    const char* key = EngineResultKey(code);
    return key != nullptr ? QString::fromLatin1(key) : QStringLiteral("?");
}

QString ErrorText(int code) {
    const QString key = ErrorTextKey(code);
    // Keys of a single character are shown as they stand and never looked up.
    if (key.size() == 1) return key;
    return LookupText(key.toLatin1().constData());
}

QString FileFailureText(int code, const QString& otherReason) {
    // A layout past the dot caps is refused naming the cap it met, which the engine words.
    if (code == EngineResult::TooManyDots && otherReason.isEmpty())
        return ErrorText(code) +
               FileFailureDetails(QString::fromUtf8(TheEngine().GetEngineMessage().c_str()));
    // A file that was written and took its name is not told as one that could not be written.
    if (code == EngineResult::FileWriteFailed && FileFailureAfterItsName())
        return LookupText("ERR_FILE_READBACKFAIL") + FileFailureDetails(otherReason);
    return ErrorText(code) + FileFailureDetails(otherReason);
}

std::vector<LayoutControlMessage> ReadControlMessages() {
    EngineApi& engine = TheEngine();
    int count = 0;
    // The first call passes no arrays and only learns the count; results 0 and 3 both let the read
    // go on.
    const int first = engine.GetControlMessages(&count, nullptr, nullptr, nullptr, nullptr);
    if ((first != 0 && first != 3) || count <= 0) return {};
    std::vector<int> triggers(static_cast<size_t>(count)), windows(triggers.size()),
        messages(triggers.size()), datas(triggers.size());
    if (engine.GetControlMessages(&count, triggers.data(), windows.data(), messages.data(),
                                  datas.data()) != 0)
        return {};
    std::vector<LayoutControlMessage> list;
    // Bounded by both the array size and the count from the second call, so a count that shrank
    // between the calls never reads unfilled entries.
    for (size_t i = 0; i < triggers.size() && i < static_cast<size_t>(count); ++i)
        list.push_back({triggers[i], windows[i], messages[i], datas[i]});
    return list;
}

ControlMessageSink& TheControlMessageSink() {
    return *CurrentSink();
}

ControlMessageSink* SetControlMessageSink(ControlMessageSink* sink) {
    ControlMessageSink* previous = CurrentSink();
    if (sink != nullptr) {
        CurrentSink() = sink;
    } else {
        // This static logging sink is separate from the one inside CurrentSink, so restoring with
        // null points at this object instead.
        static LoggingSink logging;
        CurrentSink() = &logging;
    }
    return previous;
}

// Messages of other triggers are passed over. The count covers every match handed to the sink,
// whatever the sink does with it.
int SendControlMessages(int trigger) {
    int sent = 0;
    for (const LayoutControlMessage& message : ReadControlMessages()) {
        if (message.trigger != trigger) continue;
        TheControlMessageSink().skip(message);
        ++sent;
    }
    return sent;
}
