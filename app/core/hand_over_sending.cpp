// A later start's side of the hand-over: it finds the running copy's socket, sends its frame and
// says Go once the copy is Ready, waiting for a copy that runs but is busy.
#include <sys/socket.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QThread>
#include <algorithm>
#include <cerrno>

#include "app/core/hand_over_frame.h"
#include "app/core/instance_folder.h"
#include "app/core/instance_lock.h"
#include "app/core/running_copy_wait.h"
#include "app/core/single_instance.h"
#include "app/core/unix_socket.h"

namespace {

static_assert(ConnectionTimeoutMs > HandOverLimitMs);
static_assert(HandOverBusyLimitMs >= HandOverLimitMs);
// A later start that finds no one listening yet (the first copy is still starting) tries again
// after this pause.
constexpr int ConnectPauseMs = 100;

enum class ExchangeOutcome {
    Taken,     // Ready came and Go went out: the receiver opens the layout
    Closed,    // the receiver closed before Ready: it took nothing
    NoAnswer,  // no Ready within the limit
};

// One hand-over on a connected socket: the frame out, Ready in, Go out, until the wait is over.
ExchangeOutcome Exchange(FdHandle connected, const QByteArray& frame, const RunningCopyWait& wait) {
    QLocalSocket socket;
    const int descriptor = connected.release();
    if (!socket.setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        return ExchangeOutcome::NoAnswer;
    }
    auto failed = [&socket] {
        return socket.state() == QLocalSocket::ConnectedState ? ExchangeOutcome::NoAnswer
                                                              : ExchangeOutcome::Closed;
    };
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (socket.waitForBytesWritten(wait.slice())) continue;
        if (socket.state() != QLocalSocket::ConnectedState || wait.over()) return failed();
    }
    while (socket.bytesAvailable() < 1) {
        if (socket.waitForReadyRead(wait.slice())) continue;
        if (socket.state() != QLocalSocket::ConnectedState || wait.over()) return failed();
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || answer != HandOverReady || wait.over())
        return ExchangeOutcome::NoAnswer;
    // Go is what commits the receiver: once it is out, the layout is the receiver's to open. A
    // receiver that sent Ready takes Go even while it quits.
    socket.write(&HandOverGo, 1);
    // A receiver that dropped this start meanwhile (it waited for Go past its own limit) takes
    // no Go: the system refuses the byte, and this start opens its layout itself.
    if (!socket.flush()) return ExchangeOutcome::NoAnswer;
    socket.disconnectFromServer();
    return ExchangeOutcome::Taken;
}

}  // namespace

HandOverResult SingleInstance::handOver(const QByteArray& text, int limitMs,
                                        int busyLimitMs) const {
    const QByteArray frame = EncodeHandOver(text);
    if (!m_later || frame.size() > HandOverHeaderBytes + MaxHandOverBytes)
        return HandOverResult::NoAnswer;
    const int dir = m_later->place.fd.get();
    const QByteArray lockName = fileName(LockSuffix);
    const QByteArray path = PathThroughFolder(m_later->place, fileName(SocketSuffix));
    RunningCopyWait wait(limitMs, busyLimitMs);
    while (true) {
        int error = 0;
        FdHandle connected = ConnectTo(path, &error);
        if (connected) {
            // Nothing, not even the frame's length, goes to a process of another user. The
            // process that answers is the one that listens: while the copy starts, it holds the
            // connection unserved, and it is waited for as long as it runs.
            qint64 listener = 0;
            if (!PeerIsSameUser(connected.get(), &listener)) return HandOverResult::NoAnswer;
            wait.setPeer(listener);
            const ExchangeOutcome outcome = Exchange(std::move(connected), frame, wait);
            wait.setPeer(0);
            switch (outcome) {
                case ExchangeOutcome::Taken:
                    return HandOverResult::Taken;
                case ExchangeOutcome::NoAnswer:
                    return HandOverResult::NoAnswer;
                case ExchangeOutcome::Closed:
                    // The copy stopped listening to quit: it is looked for again, and once its
                    // lock is free this start may be the first.
                    wait.lookAgain(limitMs);
                    break;
            }
        } else if ((error == ECONNREFUSED || error == ENOENT) &&
                   !InstanceLock::isHeldIn(dir, lockName.constData())) {
            // Nobody listens: the copy whose lock this start found may have ended since.
            return HandOverResult::Gone;
        } else if (error == EAGAIN) {
            // The backlog is full of other starts: the copy is busy serving them, and is waited
            // for as for a busy copy while the process that holds its lock now runs.
            wait.setPeer(InstanceLock::isHeldIn(dir, lockName.constData())
                             ? InstanceLock::holderPidIn(dir, lockName.constData())
                             : 0);
        }
        if (wait.over()) return HandOverResult::NoAnswer;
        wait.setPeer(0);
        QThread::msleep(std::min(ConnectPauseMs, wait.slice()));
    }
}
