#pragma once

#include <QObject>
#include <QPointer>
#include <condition_variable>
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
        int value = 0;  // 0..ProgressRange, -1 at the end
        std::string text;
        bool cancelled = false;
    };

    // Worker side: 0 after a confirmed cancel, else 1. A report of the whole range (every frame
    // written, or a file about to take its name) waits while the cancel question is open, so
    // that the answer decides whether the new files replace the older ones. A report without
    // text (null) changes nothing shown and sends no notice.
    int report(int value, const char* text);

    Snapshot read() const;
    void cancel();
    // User-interface side, around the cancel question; a Yes is stored as a cancel before a
    // waiting report is let go.
    void openQuestion();
    void answerQuestion(bool cancel);
    // Clears value, text, cancel flag and question before a render starts.
    void reset();
    // The receiver gets `notify` called on its own thread after every report; null to detach.
    void setListener(QObject* receiver, std::function<void()> notify);

private:
    // Stores value and text and posts a notice to the listener.
    void show(int value, const char* text);

    mutable std::mutex m_lock;
    std::condition_variable m_answered;
    Snapshot m_state;
    bool m_asking = false;
    QPointer<QObject> m_receiver;
    std::function<void()> m_notify;
};

RenderProgressState& RenderProgress();
