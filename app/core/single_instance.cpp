#include "app/core/single_instance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QtEndian>

namespace {

constexpr char Magic[4] = {'T', 'V', 'L', '1'};
constexpr quint32 TextTag = 0;
constexpr char Acknowledge = 1;
// A peer that has not sent a whole frame by then is dropped.
constexpr int ConnectionTimeoutMs = 5000;

QString RuntimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder;
}

}  // namespace

QByteArray EncodeHandOver(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray frame(HandOverHeaderBytes, '\0');
    std::copy(Magic, Magic + 4, frame.begin());
    qToLittleEndian<quint32>(TextTag, frame.data() + 4);
    qToLittleEndian<quint32>(quint32(utf8.size()), frame.data() + 8);
    return frame + utf8;
}

HandOverStatus DecodeHandOver(const QByteArray& bytes, QString* text) {
    const qsizetype known = std::min<qsizetype>(bytes.size(), 4);
    if (!std::equal(bytes.begin(), bytes.begin() + known, Magic)) return HandOverStatus::Invalid;
    if (bytes.size() < HandOverHeaderBytes) return HandOverStatus::NeedMore;
    if (qFromLittleEndian<quint32>(bytes.constData() + 4) != TextTag)
        return HandOverStatus::Invalid;
    const qint64 length = qFromLittleEndian<quint32>(bytes.constData() + 8);
    if (length > MaxHandOverBytes) return HandOverStatus::Invalid;
    const qint64 total = HandOverHeaderBytes + length;
    if (bytes.size() < total) return HandOverStatus::NeedMore;
    if (bytes.size() > total) return HandOverStatus::Invalid;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(bytes).sliced(HandOverHeaderBytes));
    if (decoder.hasError() || decoded.contains(QChar(0))) return HandOverStatus::Invalid;
    *text = decoded;
    return HandOverStatus::Complete;
}

bool PeerIsSameUser(const QLocalSocket& socket) {
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0) return false;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return size == sizeof credentials && credentials.uid == getuid();
}

SingleInstance::SingleInstance(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent) {
    const QString base = folder.isEmpty() ? RuntimeFolder() : folder;
    QDir().mkpath(base);
    m_lockPath = QDir(base).absoluteFilePath(name + QStringLiteral(".lock"));
    m_serverPath = QDir(base).absoluteFilePath(name + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance() {
    if (m_server != nullptr) m_server->close();
}

bool SingleInstance::TryBecomeFirst() {
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Never stale by age: the first instance may run for days. A lock whose process is gone is
    // still taken over.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    // A socket file left by a killed instance would make listen() fail.
    QLocalServer::removeServer(m_serverPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::AcceptConnection);
    // Without a server the program still runs, only without the hand-over.
    m_server->listen(m_serverPath);
    return true;
}

void SingleInstance::AcceptConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(ConnectionTimeoutMs, socket, [socket] { socket->abort(); });
        ReadFrom(socket);
    }
}

void SingleInstance::ReadFrom(QLocalSocket* socket) {
    QByteArray buffer = socket->property("handOver").toByteArray() + socket->readAll();
    QString text;
    switch (DecodeHandOver(buffer, &text)) {
        case HandOverStatus::NeedMore:
            socket->setProperty("handOver", buffer);
            return;
        case HandOverStatus::Invalid:
            socket->setProperty("handOver", QByteArray());
            socket->abort();
            return;
        case HandOverStatus::Complete:
            break;
    }
    socket->setProperty("handOver", QByteArray());
    socket->write(&Acknowledge, 1);
    socket->flush();
    socket->disconnectFromServer();
    // Acted on later, never inside the socket's own signal.
    QMetaObject::invokeMethod(
        this, [this, text] { emit textReceived(text); }, Qt::QueuedConnection);
}

bool SingleInstance::HandOver(const QString& text, int retryMs) const {
    const QByteArray frame = EncodeHandOver(text);
    if (frame.size() > HandOverHeaderBytes + MaxHandOverBytes) return false;
    QDeadlineTimer deadline(retryMs);
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(m_serverPath);
        if (socket.waitForConnected(200)) break;
        if (deadline.hasExpired()) return false;
        socket.abort();
        QThread::msleep(100);
    }
    socket.write(frame);
    if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1000))))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1000))))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == Acknowledge;
}
