#include "ui/bridge/render_progress.h"

#include <QMetaObject>

int RenderProgressState::Report(int value, const char* text) {
    QPointer<QObject> receiver;
    std::function<void()> notify;
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_state.value = value;
        m_state.text = text != nullptr ? text : "";
        cancelled = m_state.cancelled;
        receiver = m_receiver;
        notify = m_notify;
    }
    if (receiver && notify) QMetaObject::invokeMethod(receiver, notify, Qt::QueuedConnection);
    return cancelled ? 0 : 1;
}

RenderProgressState::Snapshot RenderProgressState::Read() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_state;
}

void RenderProgressState::Cancel() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_state.cancelled = true;
}

void RenderProgressState::Reset() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_state = Snapshot{};
}

void RenderProgressState::SetListener(QObject* receiver, std::function<void()> notify) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_receiver = receiver;
    m_notify = std::move(notify);
}

RenderProgressState& RenderProgress() {
    static RenderProgressState state;
    return state;
}
