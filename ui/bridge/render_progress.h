#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <mutex>
#include <string>

// Render progress crossing from the render worker to the progress dialog: the worker stores the
// value and text under the lock and posts a notice to the dialog's thread; it never touches a
// widget. A notice sent before a dialog registered is not lost: the dialog reads the state when
// it registers.
class RenderProgressState {
public:
    struct Snapshot {
        int value = 0;  // 0..10000, -1 at the end
        std::string text;
        bool cancelled = false;
    };

    // Worker side: 0 after a confirmed cancel, else 1.
    int Report(int value, const char* text);

    Snapshot Read() const;
    void Cancel();
    // Clears value, text and cancel flag before a render starts.
    void Reset();
    // The receiver gets `notify` called on its own thread after every report; null to detach.
    void SetListener(QObject* receiver, std::function<void()> notify);

private:
    mutable std::mutex m_lock;
    Snapshot m_state;
    QPointer<QObject> m_receiver;
    std::function<void()> m_notify;
};

RenderProgressState& RenderProgress();
