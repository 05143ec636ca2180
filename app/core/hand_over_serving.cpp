// The running copy's side of the hand-over: it takes the later starts' connections on the
// sockets it listens on while it has room for them, and answers their frames.
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>

#include "app/core/hand_over_frame.h"
#include "app/core/instance_folder.h"
#include "app/core/open_descriptors.h"
#include "app/core/single_instance.h"
#include "app/core/unix_socket.h"

namespace {

// Ends a hand-over at once; its descriptor is free once the socket is gone.
void Drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

}  // namespace

// What arrived of one connection's hand-over.
struct SingleInstance::Reception {
    QPointer<QLocalSocket> socket;
    QByteArray frame;
    QByteArray text;
    bool ready = false;  // Ready was sent: only Go may follow
    bool done = false;
    bool withdrawn = false;  // it ended without Go, and said so
    QDeadlineTimer expiry{ConnectionTimeoutMs};
};

void SingleInstance::dropHandOvers() {
    for (const std::shared_ptr<Reception>& reception : std::exchange(m_receptions, {})) {
        if (reception->socket && !reception->done) {
            withdraw(*reception);
            Drop(reception->socket);
        }
    }
}

void SingleInstance::withdraw(Reception& reception) {
    if (!reception.ready || reception.done || reception.withdrawn) return;
    reception.withdrawn = true;
    m_offered.removeOne(reception.text);
    emit textWithdrawn(reception.text);
}

void SingleInstance::stopListening() {
    for (const std::unique_ptr<Folder>& folder : m_held) folder->stopListening();
    for (const std::shared_ptr<Reception>& reception : std::exchange(m_receptions, {})) {
        QLocalSocket* socket = reception->socket;
        if (socket == nullptr || reception->done) continue;
        // A sender told Ready answers Go within its limit or closes; a Go it sent is this
        // copy's to keep, quit or not.
        if (reception->ready) {
            receive(socket, *reception);
            while (!reception->done && socket->state() == QLocalSocket::ConnectedState &&
                   !reception->expiry.hasExpired() &&
                   socket->waitForReadyRead(int(reception->expiry.remainingTime())))
                receive(socket, *reception);
        }
        // The others close, and their senders look for a running copy again; a Go that came
        // while this copy waited for another sender is still taken.
        hearOut(socket, *reception);
    }
}
void SingleInstance::hearOut(QLocalSocket* socket, Reception& reception) {
    if (reception.ready && !reception.done) {
        // From here on the system refuses the sender's Go, and the sender opens its layout
        // itself. A Go that came before, while this copy was busy, stopped or waiting for
        // another sender, is in the socket: its sender has ended, counting on this copy.
        ::shutdown(int(socket->socketDescriptor()), SHUT_RD);
        receive(socket, reception);
        if (!reception.done && socket->waitForReadyRead(0)) receive(socket, reception);
    }
    if (!reception.done) {
        withdraw(reception);
        Drop(socket);
    }
}
void SingleInstance::listenAgain() {
    for (const std::unique_ptr<Folder>& folder : m_held) {
        // The lock is still this copy's, but a start whose lock file a cleaner removed may
        // listen there meanwhile; its socket stays.
        if (folder->listener || socketAnswer(*folder) != SocketAnswer::None) continue;
        listen(*folder);
    }
}
void SingleInstance::acceptConnections(Folder& folder) {
    while (hasRoomForAHandOver()) {
        FdHandle fd(accept4(folder.listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED) continue;
            // Out of descriptors or memory: the waiting connection would wake this copy again
            // at once, over and over; it waits in the system meanwhile.
            if (error != EAGAIN) pauseAccepting();
            return;
        }
        // A process of another user learns nothing and changes nothing here.
        if (!PeerIsSameUser(fd.get())) continue;
        auto* socket = new QLocalSocket(this);
        const int connected = fd.release();
        if (!socket->setSocketDescriptor(connected)) {
            ::close(connected);
            delete socket;
            continue;
        }
        // What waits unread stays with the system, not in this copy's memory.
        socket->setReadBufferSize(HandOverHeaderBytes + MaxHandOverBytes);
        auto reception = std::make_shared<Reception>();
        reception->socket = socket;
        std::erase_if(m_receptions, [](const std::shared_ptr<Reception>& other) {
            return other->socket == nullptr;
        });
        m_receptions.push_back(reception);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, reception] { receive(socket, *reception); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A sender that closes without Go (it gave up, or it ended) takes back what it offered;
        // a Go it sent before it closed is read first.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, reception] {
            if (!reception->ready || reception->done || reception->withdrawn) return;
            receive(socket, *reception);
            withdraw(*reception);
        });
        // Its descriptor is free once the socket is gone: the next start in the backlog is
        // served.
        connect(socket, &QObject::destroyed, this, &SingleInstance::resumeAccepting,
                Qt::QueuedConnection);
        QTimer::singleShot(ConnectionTimeoutMs, socket,
                           [this, socket, reception] { hearOut(socket, *reception); });
        receive(socket, *reception);
    }
    // The connections past these stay in the listen backlog, where their starts wait as for a
    // busy copy.
    pauseAccepting();
}
bool SingleInstance::hasRoomForAHandOver() const {
    const auto served = std::count_if(
        m_receptions.begin(), m_receptions.end(),
        [](const std::shared_ptr<Reception>& reception) { return reception->socket != nullptr; });
    return served < HandOversAtOnce && FreeDescriptors() >= DescriptorsKeptBack;
}
void SingleInstance::pauseAccepting() {
    for (const std::unique_ptr<Folder>& folder : m_held)
        if (folder->notifier) folder->notifier->setEnabled(false);
    // Descriptors the rest of the program frees say nothing: it looks again a moment later.
    m_acceptPause->start();
}
void SingleInstance::resumeAccepting() {
    if (!hasRoomForAHandOver()) {
        m_acceptPause->start();
        return;
    }
    m_acceptPause->stop();
    for (const std::unique_ptr<Folder>& folder : m_held)
        if (folder->notifier) folder->notifier->setEnabled(true);
}
void SingleInstance::receive(QLocalSocket* socket, Reception& reception) {
    if (reception.done) return;
    if (reception.ready) {
        char answer = 0;
        if (socket->bytesAvailable() < 1) return;
        if (socket->read(&answer, 1) != 1 || answer != HandOverGo || socket->bytesAvailable() > 0) {
            withdraw(reception);
            Drop(socket);
            return;
        }
        reception.done = true;
        m_offered.removeOne(reception.text);
        socket->disconnectFromServer();
        emit textReceived(reception.text);
        return;
    }
    reception.frame += socket->readAll();
    switch (DecodeHandOver(reception.frame, &reception.text)) {
        case HandOverStatus::NeedMore:
            return;
        case HandOverStatus::Invalid:
            Drop(socket);
            return;
        case HandOverStatus::Complete:
            break;
    }
    reception.frame.clear();
    reception.ready = true;
    m_offered << reception.text;
    // Kept before the sender hears Ready: its Go, once sent, may find this copy gone.
    emit textOffered(reception.text);
    // A sender that gave up meanwhile has closed: the frame goes with the socket.
    socket->write(&HandOverReady, 1);
    socket->flush();
}
