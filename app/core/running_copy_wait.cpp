#include "app/core/running_copy_wait.h"

#include <QFile>
#include <QString>
#include <algorithm>

#include "ui/services/reading_file.h"

namespace {

// How often a start that waits past its limit asks whether the running copy still runs.
constexpr int RunningCheckMs = 150;

// Whether the process runs: alive, and neither stopped, traced nor ended (its state in
// /proc/<pid>/stat, after the command name, which may hold spaces and ')').
bool ProcessRuns(qint64 pid) {
    if (pid <= 0) return false;
    QFile stat;
    if (!OpenFileToRead(stat, QStringLiteral("/proc/%1/stat").arg(pid))) return false;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(") ");
    if (nameEnd < 0 || nameEnd + 2 >= line.size()) return false;
    const char state = line.at(nameEnd + 2);
    return state != 'T' && state != 't' && state != 'Z' && state != 'X';
}

}  // namespace

void RunningCopyWait::lookAgain(int limitMs) {
    m_limit.setRemainingTime(std::min<qint64>(limitMs, m_busyLimit.remainingTime()));
}

bool RunningCopyWait::over() const {
    if (!m_limit.hasExpired()) return false;
    return m_busyLimit.hasExpired() || !ProcessRuns(m_peer);
}

int RunningCopyWait::slice() const {
    if (!m_limit.hasExpired())
        return int(std::min<qint64>(m_limit.remainingTime(), RunningCheckMs));
    return int(std::min<qint64>(m_busyLimit.remainingTime(), RunningCheckMs));
}
