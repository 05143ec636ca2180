/*
 * Paces highlight steps. Each timer period counts a pending tick and queues at most one zero-delay
 * callback, which steps once the loop is idle. If two ticks are already pending, the third period
 * steps directly.
 */
#include "app/core/highlight_ticker.h"

#include "ui/bridge/engine_facade.h"

HighlightTicker::HighlightTicker(QObject* parent) : QObject(parent) {
    m_timer.setInterval(PeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &HighlightTicker::onTimer);
}

void HighlightTicker::start() {
    m_pendingTicks = 0;
    m_timer.start();
}

void HighlightTicker::stop() {
    m_timer.stop();
    m_pendingTicks = 0;
}

void HighlightTicker::onTimer() {
    // With no layout open, pending ticks are dropped and nothing steps.
    if (!TheEngine().IsLayoutOpen()) {
        m_pendingTicks = 0;
        return;
    }
    if (m_pendingTicks >= 2) {
        m_pendingTicks = 0;
        TheEngine().TickHighlight();
        return;
    }
    ++m_pendingTicks;
    if (!m_idleQueued) {
        m_idleQueued = true;
        // A zero-delay timer runs once the event queue has drained: the idle moment.
        QTimer::singleShot(0, this, [this] {
            m_idleQueued = false;
            onIdle();
        });
    }
}

void HighlightTicker::onIdle() {
    if (m_pendingTicks == 0) return;
    m_pendingTicks = 0;
    TheEngine().TickHighlight();
}
