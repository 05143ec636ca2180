/*
 * Shares render progress between the worker that calls report and the dialog that reads it. Every
 * field sits behind m_lock, and notices reach the listener as a queued call on its own thread. A
 * full-range report parks the worker on m_answered until answerQuestion or reset clears the open
 * question.
 */
#include "ui/bridge/render_progress.h"

#include <QMetaObject>

#include "engine/core/engine_callbacks.h"

int RenderProgressState::report(int value, const char* text) {
    // show takes the lock itself, so it runs before report takes it.
    if (text != nullptr) show(value, text);
    std::unique_lock<std::mutex> hold(m_lock);
    // The predicate is checked again on each wake-up, so only a cleared m_asking lets the worker
    // go on.
    if (value == ProgressRange) m_answered.wait(hold, [this] { return !m_asking; });
    return m_state.cancelled ? 0 : 1;
}

void RenderProgressState::show(int value, const char* text) {
    QPointer<QObject> receiver;
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_state.value = value;
        m_state.text = text;
        receiver = m_receiver;
        notify = m_notify;
    }
    // Receiver and callback are copied under the lock and used after it is released; a destroyed
    // receiver leaves the QPointer null, and nothing is posted.
    if (receiver && notify) QMetaObject::invokeMethod(receiver, notify, Qt::QueuedConnection);
}

RenderProgressState::Snapshot RenderProgressState::read() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_state;
}

void RenderProgressState::cancel() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_state.cancelled = true;
}

void RenderProgressState::openQuestion() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_asking = true;
}

void RenderProgressState::answerQuestion(bool cancel) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_asking = false;
        if (cancel) m_state.cancelled = true;
    }
    m_answered.notify_all();
}

void RenderProgressState::reset() {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_state = Snapshot{};
        m_asking = false;
    }
    m_answered.notify_all();
}

void RenderProgressState::setListener(QObject* receiver, std::function<void()> notify) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_receiver = receiver;
    m_notify = std::move(notify);
}

RenderProgressState& RenderProgress() {
    static RenderProgressState state;
    return state;
}
