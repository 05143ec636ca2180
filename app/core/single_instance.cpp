#include "app/core/single_instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>

#include "app/core/instance_lock.h"
#include "app/core/private_folder.h"

namespace {

constexpr char Magic[4] = {'T', 'V', 'L', '3'};
constexpr quint32 TextTag = 0;
constexpr char Ready = 1;
constexpr char Go = 2;
// A peer that has not finished its hand-over by then is dropped; a sender gives up sooner.
constexpr int ConnectionTimeoutMs = 5000;
static_assert(ConnectionTimeoutMs > HandOverLimitMs);
// A later start that finds no one listening yet (the first copy is still starting) tries again
// after this pause.
constexpr int ConnectPauseMs = 100;
constexpr int ListenBacklog = 50;

const char* const LockSuffix = ".lock";
const char* const SocketSuffix = ".socket";
// How long connections wait when no descriptor is left to accept them with.
constexpr int AcceptPauseMs = 200;

std::vector<QStringList> DefaultFolders(const QString& name) {
    std::vector<QStringList> folders;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) folders.push_back({runtime});
    const QString temporary =
        QDir(QDir::tempPath()).filePath(name + QLatin1Char('-') + QString::number(getuid()));
    folders.push_back(NumberedFolderNames(temporary, NumberedPrivateFolders));
    return folders;
}

std::vector<QStringList> OneNameEach(const QStringList& folders) {
    std::vector<QStringList> each;
    for (const QString& folder : folders) each.push_back({folder});
    return each;
}

bool PeerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return size == sizeof credentials && credentials.uid == getuid();
}

// 0, or why the path does not fit a socket address.
int FillAddress(const QByteArray& path, sockaddr_un* address) {
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address->sun_path)) return ENAMETOOLONG;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return 0;
}

// A connected socket, or none with the system's reason in `error`.
FdHandle ConnectTo(const QByteArray& path, int* error) {
    sockaddr_un address{};
    if ((*error = FillAddress(path, &address)) != 0) return {};
    FdHandle fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        *error = errno;
        return {};
    }
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *error = errno;
        return {};
    }
    return fd;
}

}  // namespace

QByteArray EncodeHandOver(const QByteArray& text) {
    QByteArray frame(HandOverHeaderBytes, '\0');
    std::copy(Magic, Magic + 4, frame.begin());
    qToLittleEndian<quint32>(TextTag, frame.data() + 4);
    qToLittleEndian<quint32>(quint32(text.size()), frame.data() + 8);
    return frame + text;
}

HandOverStatus DecodeHandOver(const QByteArray& bytes, QByteArray* text) {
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
    const QByteArray body = bytes.sliced(HandOverHeaderBytes);
    // No path or layout text holds a NUL; the engine would read the text only up to it.
    if (body.contains('\0')) return HandOverStatus::Invalid;
    *text = body;
    return HandOverStatus::Complete;
}

// One of the user's private folders, with the lock and the listening socket this copy keeps in
// it. The socket goes before the lock: no other copy can listen there while this one holds it.
struct SingleInstance::Folder {
    ~Folder() {
        notifier.reset();
        struct stat info {};
        // Only the socket this copy made; the lock keeps any other copy from having made one.
        if (listener &&
            fstatat(place.fd.get(), socketName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            info.st_dev == socketDevice && info.st_ino == socketInode)
            unlinkat(place.fd.get(), socketName.constData(), 0);
        listener.Close();
        lock.release();
    }
    PrivateFolder place;
    InstanceLock lock;
    QByteArray socketName;
    FdHandle listener;
    std::unique_ptr<QSocketNotifier> notifier;
    dev_t socketDevice = 0;
    ino_t socketInode = 0;
};

// What arrived of one connection's hand-over.
struct SingleInstance::Reception {
    QByteArray frame;
    QByteArray text;
    bool ready = false;  // Ready was sent: only Go may follow
    bool done = false;
};

SingleInstance::SingleInstance(const QString& name, const QStringList& folders, QObject* parent)
    : QObject(parent),
      m_name(name),
      m_folders(folders.isEmpty() ? DefaultFolders(name) : OneNameEach(folders)) {
    useFolder(m_folders.front().front());
}

SingleInstance::~SingleInstance() {
    giveBack();
}

QByteArray SingleInstance::fileName(const char* suffix) const {
    return QFile::encodeName(m_name) + suffix;
}

void SingleInstance::useFolder(const QString& folder) {
    m_lockPath = QDir(folder).absoluteFilePath(QFile::decodeName(fileName(LockSuffix)));
    m_serverPath = QDir(folder).absoluteFilePath(QFile::decodeName(fileName(SocketSuffix)));
}

void SingleInstance::giveBack() {
    m_held.clear();
    m_later.reset();
}

void SingleInstance::refuse(const PrivateFolder& folder) {
    m_refusals << QDir::toNativeSeparators(folder.path) + QStringLiteral(": ") + folder.refusal;
    if (folder.otherUsers) m_othersFolders << QDir::toNativeSeparators(folder.path);
}

void SingleInstance::refuse(const QString& folder, const QString& reason) {
    m_refusals << QDir::toNativeSeparators(folder) + QStringLiteral(": ") + reason;
}

InstanceRole SingleInstance::tryBecomeFirst() {
    giveBack();
    m_refusals.clear();
    m_othersFolders.clear();
    const QByteArray lockName = fileName(LockSuffix);
    // Every lock is taken before any socket is made. A start finds a running copy by its lock
    // alone, in any folder; the first copy's socket follows, and a later start that comes too
    // early tries again. Since all starts take the folders in the same order and keep every
    // lock they take, of two starts at once the one that comes second to a folder finds the
    // other's lock there.
    std::vector<std::unique_ptr<Folder>> locked;
    for (const QStringList& names : m_folders) {
        std::vector<PrivateFolder> passedOver;
        PrivateFolder opened = OpenFirstPrivateFolder(names, &passedOver);
        for (const PrivateFolder& other : passedOver) refuse(other);
        if (!opened.fd) {
            if (!opened.refusal.isEmpty()) refuse(opened);
            continue;
        }
        auto folder = std::make_unique<Folder>();
        folder->place = std::move(opened);
        int error = 0;
        switch (folder->lock.tryTake(folder->place.fd.get(), lockName.constData(), &error)) {
            case InstanceLock::Outcome::Taken:
                locked.push_back(std::move(folder));
                break;
            case InstanceLock::Outcome::HeldByOther:
                useFolder(folder->place.path);
                m_later = std::move(folder);
                return InstanceRole::Later;
            case InstanceLock::Outcome::Refused:
                refuse(folder->place.path, qt_error_string(error));
                break;
        }
    }
    for (std::unique_ptr<Folder>& folder : locked) {
        QString reason;
        // A lock that later starts would find without anyone listening is no use: it is given
        // back with the folder.
        if (!listen(*folder, &reason)) {
            refuse(folder->place.path, reason);
            continue;
        }
        m_held.push_back(std::move(folder));
    }
    if (m_held.empty()) {
        useFolder(m_folders.front().front());
        return InstanceRole::Alone;
    }
    useFolder(m_held.front()->place.path);
    return InstanceRole::First;
}

bool SingleInstance::listen(Folder& folder, QString* reason) {
    const int dir = folder.place.fd.get();
    folder.socketName = fileName(SocketSuffix);
    const char* name = folder.socketName.constData();
    auto fail = [reason](int error) {
        *reason = qt_error_string(error);
        return false;
    };
    // A socket left by a copy that ended would keep the name taken; the lock held says that no
    // copy listens on it any more.
    if (unlinkat(dir, name, 0) != 0 && errno != ENOENT) return fail(errno);
    sockaddr_un address{};
    if (const int error = FillAddress(PathThroughFolder(folder.place, folder.socketName), &address);
        error != 0)
        return fail(error);
    FdHandle fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return fail(errno);
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return fail(errno);
    struct stat info {};
    if (fchmodat(dir, name, S_IRWXU, 0) != 0 ||
        fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || ::listen(fd.get(), ListenBacklog)) {
        const int error = errno;
        unlinkat(dir, name, 0);
        return fail(error);
    }
    folder.socketDevice = info.st_dev;
    folder.socketInode = info.st_ino;
    folder.listener = std::move(fd);
    folder.notifier =
        std::make_unique<QSocketNotifier>(folder.listener.get(), QSocketNotifier::Read);
    connect(folder.notifier.get(), &QSocketNotifier::activated, this,
            [this, &folder] { acceptConnections(folder); });
    return true;
}

qint64 SingleInstance::lockOwner() const {
    if (m_later)
        return InstanceLock::holderPidIn(m_later->place.fd.get(), fileName(LockSuffix).constData());
    return m_held.empty() ? 0 : qint64(getpid());
}

void SingleInstance::acceptConnections(Folder& folder) {
    while (true) {
        FdHandle fd(accept4(folder.listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED) continue;
            if (error != EAGAIN) {
                // Out of descriptors or memory: the waiting connection would wake this copy
                // again at once, over and over; it waits in the system meanwhile.
                folder.notifier->setEnabled(false);
                QTimer::singleShot(AcceptPauseMs, folder.notifier.get(),
                                   [&folder] { folder.notifier->setEnabled(true); });
            }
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

HandOverResult SingleInstance::handOver(const QByteArray& text, int limitMs) const {
    const QByteArray frame = EncodeHandOver(text);
    if (!m_later || frame.size() > HandOverHeaderBytes + MaxHandOverBytes)
        return HandOverResult::NoAnswer;
    const int dir = m_later->place.fd.get();
    const QByteArray lockName = fileName(LockSuffix);
    const QByteArray path = PathThroughFolder(m_later->place, fileName(SocketSuffix));
    QDeadlineTimer deadline(limitMs);
    auto remaining = [&deadline] { return int(deadline.remainingTime()); };
    FdHandle connected;
    while (true) {
        int error = 0;
        connected = ConnectTo(path, &error);
        if (connected) break;
        // Nobody listens: the copy whose lock this start found may have ended since.
        if ((error == ECONNREFUSED || error == ENOENT) &&
            !InstanceLock::isHeldIn(dir, lockName.constData()))
            return HandOverResult::Gone;
        if (deadline.hasExpired()) return HandOverResult::NoAnswer;
        QThread::msleep(std::min(ConnectPauseMs, remaining()));
    }
    // Nothing, not even the frame's length, goes to a process of another user.
    if (!PeerIsSameUser(connected.get())) return HandOverResult::NoAnswer;
    QLocalSocket socket;
    const int descriptor = connected.release();
    if (!socket.setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        return HandOverResult::NoAnswer;
    }
    socket.write(frame);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(remaining())) return HandOverResult::NoAnswer;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(remaining())) return HandOverResult::NoAnswer;
    }
    char answer = 0;
    if (socket.read(&answer, 1) != 1 || answer != Ready || deadline.hasExpired())
        return HandOverResult::NoAnswer;
    // Go is what commits the receiver: once it is out, the layout is the receiver's to open.
    socket.write(&Go, 1);
    if (!socket.flush() && socket.bytesToWrite() > 0) return HandOverResult::NoAnswer;
    socket.disconnectFromServer();
    return HandOverResult::Taken;
}
