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

constexpr char Magic[4] = {'T', 'V', 'L', '1'};
constexpr quint32 TextTag = 0;
constexpr char Acknowledge = 1;
// A peer that has not sent a whole frame by then is dropped.
constexpr int ConnectionTimeoutMs = 5000;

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

SingleInstance::SingleInstance(const QString& name, const QStringList& folders, QObject* parent)
    : QObject(parent), m_name(name), m_folders(folders.isEmpty() ? DefaultFolders(name) : folders) {
    useFolder(m_folders.first());
}

SingleInstance::~SingleInstance() {
    if (m_server != nullptr) m_server->close();
}

void SingleInstance::useFolder(const QString& folder) {
    m_lockPath = QDir(folder).absoluteFilePath(m_name + QStringLiteral(".lock"));
    m_serverPath = QDir(folder).absoluteFilePath(m_name + QStringLiteral(".socket"));
}

InstanceRole SingleInstance::tryBecomeFirst() {
    m_refusals.clear();
    for (const QString& folder : m_folders) {
        const QString reason = tryFolder(folder);
        if (reason.isEmpty()) return m_role;
        m_refusals << QDir::toNativeSeparators(folder) + QStringLiteral(": ") + reason;
    }
    useFolder(m_folders.first());
    m_role = InstanceRole::Alone;
    return m_role;
}

QString SingleInstance::tryFolder(const QString& folder) {
    if (const QString reason = MakePrivateFolder(folder); !reason.isEmpty()) return reason;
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
        if (!server->listen(m_serverPath)) return server->errorString();
        m_server = server.release();
        m_server->setParent(this);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
        m_lock = std::move(lock);
        m_role = InstanceRole::First;
        return {};
    }
    if (lock->error() == QLockFile::LockFailedError && HolderIsAlive(*lock)) {
        m_role = InstanceRole::Later;
        return {};
    }
    // Only the system knows why the lock could not be made; ask it with a file of our own.
    const QString reason = WhyFolderRefusesFiles(folder);
    if (!reason.isEmpty()) return reason;
    return qt_error_string(lock->error() == QLockFile::PermissionError ? EACCES : EIO);
}

qint64 SingleInstance::lockOwner() const {
    qint64 pid = 0;
    QString host;
    QString application;
    return QLockFile(m_lockPath).getLockInfo(&pid, &host, &application) ? pid : 0;
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(ConnectionTimeoutMs, socket, [socket] { socket->abort(); });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket) {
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

bool SingleInstance::handOver(const QString& text, int retryMs) const {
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
