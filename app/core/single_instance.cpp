#include "app/core/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <csignal>

#include "ui/services/folder_refusal.h"

namespace {

constexpr char Magic[4] = {'T', 'V', 'L', '2'};
constexpr quint32 TextTag = 0;
constexpr char Ready = 1;
constexpr char Go = 2;
// A peer that has not finished its hand-over by then is dropped; a sender gives up sooner.
constexpr int ConnectionTimeoutMs = 5000;
static_assert(ConnectionTimeoutMs > HandOverLimitMs);
// A later start that finds no one listening yet (the first copy is still starting) tries again:
// each attempt waits this long, with this pause between attempts.
constexpr int ConnectAttemptMs = 200;
constexpr int ConnectPauseMs = 100;

// A lock that names no live process is being written or taken over by a copy that starts at the
// same moment, or it cannot be removed (a read-only folder): a short wait tells them apart.
constexpr int StaleLockRetryMs = 500;

QStringList DefaultFolders(const QString& name) {
    QStringList folders;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) folders << runtime;
    folders << QDir(QDir::tempPath()).filePath(name + QLatin1Char('-') + QString::number(getuid()));
    return folders;
}

// Makes the folder when missing, for this user only as the runtime folder is: in a folder that
// another user made or may write to, that user could answer in this program's place. Empty when
// the folder is fit, else why not.
QString MakePrivateFolder(const QString& folder) {
    QDir().mkpath(QFileInfo(folder).path());
    const QByteArray path = QFile::encodeName(folder);
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return qt_error_string(errno);
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) return qt_error_string(errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) return qt_error_string(EACCES);
    if ((info.st_mode & 077) != 0 && chmod(path.constData(), 0700) != 0)
        return qt_error_string(errno);
    return {};
}

bool HolderIsAlive(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0) return false;
    // Another machine's process (a shared home) cannot be asked.
    if (host != QSysInfo::machineHostName()) return true;
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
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

// What arrived of one connection's hand-over.
struct SingleInstance::Reception {
    QByteArray frame;
    QString text;
    bool ready = false;  // Ready was sent: only Go may follow
    bool done = false;
};

SingleInstance::SingleInstance(const QString& name, const QStringList& folders, QObject* parent)
    : QObject(parent), m_name(name), m_folders(folders.isEmpty() ? DefaultFolders(name) : folders) {
    useFolder(m_folders.first());
}

SingleInstance::~SingleInstance() {
    giveBack();
}

void SingleInstance::useFolder(const QString& folder) {
    m_lockPath = QDir(folder).absoluteFilePath(m_name + QStringLiteral(".lock"));
    m_serverPath = QDir(folder).absoluteFilePath(m_name + QStringLiteral(".socket"));
}

void SingleInstance::giveBack() {
    for (QLocalServer* server : m_servers) {
        server->close();
        delete server;
    }
    m_servers.clear();
    m_locks.clear();
}

bool SingleInstance::heldByOther(const QString& folder) const {
    QLockFile lock(QDir(folder).absoluteFilePath(m_name + QStringLiteral(".lock")));
    return HolderIsAlive(lock);
}

InstanceRole SingleInstance::tryBecomeFirst() {
    giveBack();
    m_refusals.clear();
    // A copy that took its lock in a later folder (the runtime folder was full when it started)
    // is still the running copy once the earlier folder has room again.
    for (const QString& folder : m_folders) {
        if (heldByOther(folder)) {
            useFolder(folder);
            return m_role = InstanceRole::Later;
        }
    }
    // Of two starts at once, the one that reaches a folder second finds the other's lock there,
    // since both take the folders in the same order and keep every lock they take.
    QString taken;
    for (const QString& folder : m_folders) {
        QString reason;
        switch (tryFolder(folder, &reason)) {
            case FolderLock::Taken:
                if (taken.isEmpty()) taken = folder;
                break;
            case FolderLock::HeldByOther:
                giveBack();
                useFolder(folder);
                return m_role = InstanceRole::Later;
            case FolderLock::Refused:
                m_refusals << QDir::toNativeSeparators(folder) + QStringLiteral(": ") + reason;
                break;
        }
    }
    useFolder(taken.isEmpty() ? m_folders.first() : taken);
    return m_role = taken.isEmpty() ? InstanceRole::Alone : InstanceRole::First;
}

SingleInstance::FolderLock SingleInstance::tryFolder(const QString& folder, QString* reason) {
    if (*reason = MakePrivateFolder(folder); !reason->isEmpty()) return FolderLock::Refused;
    useFolder(folder);
    auto lock = std::make_unique<QLockFile>(m_lockPath);
    // Never stale by age: the first instance may run for days. A lock whose process is gone is
    // still taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0) && lock->error() == QLockFile::LockFailedError && !HolderIsAlive(*lock))
        lock->tryLock(StaleLockRetryMs);
    if (lock->isLocked()) {
        // A socket file left by a killed instance would make listen() fail.
        QLocalServer::removeServer(m_serverPath);
        auto server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        // A lock that later starts would find without anyone listening is no use: the lock is
        // given back with the folder.
        if (!server->listen(m_serverPath)) {
            *reason = server->errorString();
            return FolderLock::Refused;
        }
        QLocalServer* listening = server.release();
        connect(listening, &QLocalServer::newConnection, this,
                [this, listening] { acceptConnection(listening); });
        m_servers.push_back(listening);
        m_locks.push_back(std::move(lock));
        return FolderLock::Taken;
    }
    if (lock->error() == QLockFile::LockFailedError && HolderIsAlive(*lock))
        return FolderLock::HeldByOther;
    // Only the system knows why the lock could not be made; ask it with a file of our own.
    *reason = WhyFolderRefusesFiles(folder);
    if (reason->isEmpty())
        *reason = qt_error_string(lock->error() == QLockFile::PermissionError ? EACCES : EIO);
    return FolderLock::Refused;
}

qint64 SingleInstance::lockOwner() const {
    qint64 pid = 0;
    QString host;
    QString application;
    return QLockFile(m_lockPath).getLockInfo(&pid, &host, &application) ? pid : 0;
}

void SingleInstance::acceptConnection(QLocalServer* server) {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // What waits unread stays with the system, not in this copy's memory.
        socket->setReadBufferSize(HandOverHeaderBytes + MaxHandOverBytes);
        auto reception = std::make_shared<Reception>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, reception] { receive(socket, *reception); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(ConnectionTimeoutMs, socket, [this, socket, reception] {
            // A Go that arrived while this copy was stopped or busy still counts: its sender
            // has ended, counting on this copy.
            if (reception->ready && socket->waitForReadyRead(0)) receive(socket, *reception);
            if (!reception->done) socket->abort();
        });
        receive(socket, *reception);
    }
}

void SingleInstance::receive(QLocalSocket* socket, Reception& reception) {
    if (reception.done) return;
    if (reception.ready) {
        char answer = 0;
        if (socket->bytesAvailable() < 1) return;
        if (socket->read(&answer, 1) != 1 || answer != Go || socket->bytesAvailable() > 0) {
            socket->abort();
            return;
        }
        reception.done = true;
        socket->disconnectFromServer();
        // Acted on later, never inside the socket's own signal.
        QMetaObject::invokeMethod(
            this, [this, text = reception.text] { emit textReceived(text); }, Qt::QueuedConnection);
        return;
    }
    reception.frame += socket->readAll();
    switch (DecodeHandOver(reception.frame, &reception.text)) {
        case HandOverStatus::NeedMore:
            return;
        case HandOverStatus::Invalid:
            socket->abort();
            return;
        case HandOverStatus::Complete:
            break;
    }
    reception.frame.clear();
    reception.ready = true;
    // A sender that gave up meanwhile has closed: the frame goes with the socket.
    socket->write(&Ready, 1);
    socket->flush();
}

bool SingleInstance::handOver(const QString& text, int limitMs) const {
    const QByteArray frame = EncodeHandOver(text);
    if (frame.size() > HandOverHeaderBytes + MaxHandOverBytes) return false;
    QDeadlineTimer deadline(limitMs);
    auto remaining = [&deadline] { return int(deadline.remainingTime()); };
    QLocalSocket socket;
    while (true) {
        socket.connectToServer(m_serverPath);
        if (socket.waitForConnected(std::min(ConnectAttemptMs, remaining()))) break;
        if (deadline.hasExpired()) return false;
        socket.abort();
        QThread::msleep(ConnectPauseMs);
    }
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining())) return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(remaining())) return false;
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || answer != Ready || deadline.hasExpired()) return false;
    // Go is what commits the receiver: once it is out, the layout is the receiver's to open.
    socket.write(&Go, 1);
    if (!socket.flush() && socket.bytesToWrite() > 0) return false;
    socket.disconnectFromServer();
    return true;
}
