#pragma once

#include <QDeadlineTimer>
#include <QtGlobal>

// How long a start waits for the running copy: `limitMs`, and past it, while the process at the
// other end of its connection runs, up to `busyLimitMs`. The process is known only while the
// connection holds, so that its number cannot have passed to another.
class RunningCopyWait {
public:
    RunningCopyWait(int limitMs, int busyLimitMs) : m_limit(limitMs), m_busyLimit(busyLimitMs) {}
    void setPeer(qint64 pid) { m_peer = pid; }
    // The copy closed the connection unanswered (it quits, or dropped a connection it took
    // while busy): it is looked for again for as long as at first, within the busy limit.
    void lookAgain(int limitMs);
    bool over() const;
    // How long to wait before asking over() again.
    int slice() const;

private:
    QDeadlineTimer m_limit;
    QDeadlineTimer m_busyLimit;
    qint64 m_peer = 0;
};
