#pragma once

#include <QString>
#include <vector>

class QWidget;

// Serialises the requests that replace the open layout (menus, recent files, a later start, a
// drop, the help pages' sample links, the start-up wizard). Only the UI thread takes it, so it
// is a flag, not a lock: a request arriving while another is still being handled is dropped.
// It also refuses while a render runs or a modal dialog other than the caller is open, because
// both use the layout that an open would free.
class LayoutBusyGuard {
public:
    // `caller` is the modal dialog that asks itself (the start-up wizard), or null.
    bool tryTake(QWidget* caller = nullptr);
    void release() { m_held = false; }
    bool isHeld() const { return m_held; }

private:
    bool m_held = false;
};

// Marks a render to a file as running for its lifetime; layout opens are refused meanwhile.
class ScopedRenderActivity {
public:
    ScopedRenderActivity();
    ~ScopedRenderActivity();
    ScopedRenderActivity(const ScopedRenderActivity&) = delete;
    ScopedRenderActivity& operator=(const ScopedRenderActivity&) = delete;
};
bool IsRenderRunning();

// The language key shown for an engine result: "!" for success, "?" for a value that is no
// result code.
QString ErrorTextKey(int code);
// The text shown for an engine result (a missing key shows as itself).
QString ErrorText(int code);
// The text shown for a file that failed to open, read, save or render: the result's text, the
// file the engine recorded for the failure, and the reason (file_failure_text.h); for a layout
// past the dot caps, the cap the engine named.
QString FileFailureText(int code, const QString& otherReason = QString());

// A message a layout file asks to send to another window at close (trigger 2) or after a
// render (trigger 1).
struct LayoutControlMessage {
    int trigger = 0;
    int window = 0;
    int message = 0;
    int data = 0;
};

// The layout's control messages in list order.
std::vector<LayoutControlMessage> ReadControlMessages();

// Window handles from a file mean nothing here, and obeying them would let a file drive other
// programs' windows: the messages are read as the engine keeps them and only logged.
class ControlMessageSink {
public:
    virtual ~ControlMessageSink() = default;
    virtual void skip(const LayoutControlMessage& message) = 0;
};
ControlMessageSink& TheControlMessageSink();
// Puts a sink in place (tests); null restores the logging one. Answers the previous sink.
ControlMessageSink* SetControlMessageSink(ControlMessageSink* sink);

// Hands every control message of the trigger to the sink; answers how many there were.
int SendControlMessages(int trigger);
