#pragma once

#include <QObject>
#include <QTimer>

// Drives the animated highlight of the selected, focused and hovered dots and lines: every
// 40 ms period marks a tick, and the next idle moment runs one highlight step; when idle time
// never comes, the timer runs the step itself on the third period.
class HighlightTicker : public QObject {
    Q_OBJECT

public:
    static constexpr int PeriodMs = 40;

    explicit HighlightTicker(QObject* parent = nullptr);
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // One timer period (public so tests can step it without waiting).
    void onTimer();
    // One idle pass: at most one step, and only when the timer marked a tick.
    void onIdle();
    int pendingTicks() const { return m_pendingTicks; }

private:
    QTimer m_timer;
    int m_pendingTicks = 0;  // 0..2
    bool m_idleQueued = false;
};
