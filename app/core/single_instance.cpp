#include "app/core/single_instance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>

#include "app/core/app_folders.h"
#include "app/core/instance_lock.h"
#include "app/core/open_descriptors.h"
#include "ui/services/reading_file.h"

namespace {

constexpr char Magic[4] = {'T', 'V', 'L', '3'};
constexpr quint32 TextTag = 0;
constexpr char Ready = 1;
constexpr char Go = 2;
static_assert(ConnectionTimeoutMs > HandOverLimitMs);
static_assert(HandOverBusyLimitMs >= HandOverLimitMs);
// How often a start that waits past its limit asks whether the running copy still runs.
constexpr int RunningCheckMs = 150;
// A later start that finds no one listening yet (the first copy is still starting) tries again
// after this pause.
constexpr int ConnectPauseMs = 100;
// Starts past those served wait here (the system caps it at net.core.somaxconn); a pending
// connection takes none of this copy's descriptors.
constexpr int ListenBacklog = 4096;

const char* const LockSuffix = ".lock";
const char* const SocketSuffix = ".socket";
// How long connections wait when this copy has no room for them, before it looks again.
constexpr int AcceptPauseMs = 200;

// Ends a hand-over at once; its descriptor is free once the socket is gone.
void Drop(QLocalSocket* socket) {
    socket->abort();
    socket->deleteLater();
}

// The process at the other end of a connected socket; its user is not this user's when asked
// and it is another's.
bool PeerIsSameUser(int fd, qint64* pid = nullptr) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    if (size != sizeof credentials) return false;
    if (pid != nullptr) *pid = credentials.pid;
    return credentials.uid == getuid();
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

// The folders Qt tries for the runtime folder when the environment names none it can use: the
// one named, then "runtime-<user>" in the temporary folder.
QStringList RuntimeFoldersQtTried() {
    QStringList tried;
    const QString named = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!named.isEmpty()) tried << named;
    if (const passwd* user = getpwuid(geteuid()); user != nullptr)
        tried << QDir(QDir::tempPath())
                     .filePath(QStringLiteral("runtime-") + QFile::decodeName(user->pw_name));
    return tried;
}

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

// How long a start waits for the running copy: `limitMs`, and past it, while the process at the
// other end of its connection runs, up to `busyLimitMs`. The process is known only while the
// connection holds, so that its number cannot have passed to another.
class HandOverWait {
public:
    HandOverWait(int limitMs, int busyLimitMs) : m_limit(limitMs), m_busyLimit(busyLimitMs) {}
    void setPeer(qint64 pid) { m_peer = pid; }
    // The copy closed the connection unanswered (it quits, or dropped a connection it took
    // while busy): it is looked for again for as long as at first, within the busy limit.
    void lookAgain(int limitMs) {
        m_limit.setRemainingTime(std::min<qint64>(limitMs, m_busyLimit.remainingTime()));
    }
    bool over() const {
        if (!m_limit.hasExpired()) return false;
        return m_busyLimit.hasExpired() || !ProcessRuns(m_peer);
    }
    // How long to wait before asking over() again.
    int slice() const {
        if (!m_limit.hasExpired())
            return int(std::min<qint64>(m_limit.remainingTime(), RunningCheckMs));
        return int(std::min<qint64>(m_busyLimit.remainingTime(), RunningCheckMs));
    }

private:
    QDeadlineTimer m_limit;
    QDeadlineTimer m_busyLimit;
    qint64 m_peer = 0;
};

enum class ExchangeOutcome {
    Taken,     // Ready came and Go went out: the receiver opens the layout
    Closed,    // the receiver closed before Ready: it took nothing
    NoAnswer,  // no Ready within the limit
};

// One hand-over on a connected socket: the frame out, Ready in, Go out, until the wait is over.
ExchangeOutcome Exchange(FdHandle connected, const QByteArray& frame, const HandOverWait& wait) {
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
    if (socket.read(&answer, 1) != 1 || answer != Ready || wait.over())
        return ExchangeOutcome::NoAnswer;
    // Go is what commits the receiver: once it is out, the layout is the receiver's to open. A
    // receiver that sent Ready takes Go even while it quits.
    socket.write(&Go, 1);
    // A receiver that dropped this start meanwhile (it waited for Go past its own limit) takes
    // no Go: the system refuses the byte, and this start opens its layout itself.
    if (!socket.flush()) return ExchangeOutcome::NoAnswer;
    socket.disconnectFromServer();
    return ExchangeOutcome::Taken;
}

}  // namespace

std::vector<SingleInstance::FolderNames> SingleInstance::oneNameEach(const QStringList& folders) {
    std::vector<FolderNames> each;
    for (const QString& folder : folders) each.push_back({{folder}});
    return each;
}

std::vector<SingleInstance::FolderNames> SingleInstance::defaultFolders(const QString& name) {
    std::vector<FolderNames> folders;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Where Qt passed over each folder it tried (another user made the one in the temporary
    // folder), they are judged like the others, so that the user hears of another user's.
    if (!runtime.isEmpty())
        folders.push_back({{runtime}});
    else
        folders.push_back({RuntimeFoldersQtTried(), false});
    const QString temporary =
        QDir(QDir::tempPath()).filePath(name + QLatin1Char('-') + QString::number(getuid()));
    QStringList standIns = NumberedFolderNames(temporary, NumberedPrivateFolders);
    // Another user may take every name in the temporary folder; none can take one in the state
    // folder.
    standIns << QDir(StateFolder()).filePath(name);
    folders.push_back({standIns});
    return folders;
}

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
        stopListening();
        lock.release();
    }
    void stopListening() {
        notifier.reset();
        struct stat info {};
        // Only the socket this copy made; the lock keeps any other copy from having made one.
        if (listener &&
            fstatat(place.fd.get(), socketName.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            info.st_dev == socketDevice && info.st_ino == socketInode)
            unlinkat(place.fd.get(), socketName.constData(), 0);
        listener.Close();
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
    QPointer<QLocalSocket> socket;
    QByteArray frame;
    QByteArray text;
    bool ready = false;  // Ready was sent: only Go may follow
    bool done = false;
    QDeadlineTimer expiry{ConnectionTimeoutMs};
};

SingleInstance::SingleInstance(const QString& name, const QStringList& folders, QObject* parent)
    : QObject(parent),
      m_name(name),
      m_folders(folders.isEmpty() ? defaultFolders(name) : oneNameEach(folders)),
      m_acceptPause(new QTimer(this)) {
    useFolder(m_folders.front().names.front());
    m_acceptPause->setSingleShot(true);
    m_acceptPause->setInterval(AcceptPauseMs);
    connect(m_acceptPause, &QTimer::timeout, this, &SingleInstance::resumeAccepting);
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
    for (const std::shared_ptr<Reception>& reception : std::exchange(m_receptions, {}))
        if (reception->socket && !reception->done) Drop(reception->socket);
    m_held.clear();
    m_later.reset();
    m_listenerPid = 0;
}

void SingleInstance::release() {
    giveBack();
}

void SingleInstance::refuse(PrivateFolder folder) {
    folder.fd.Close();
    m_refused.push_back(std::move(folder));
}

void SingleInstance::refuse(const QString& folder, int error, bool otherUsers) {
    PrivateFolder refused;
    refused.path = folder;
    refused.error = error;
    refused.otherUsers = otherUsers;
    m_refused.push_back(std::move(refused));
}

QStringList SingleInstance::refusals() const {
    QStringList lines;
    for (const PrivateFolder& folder : m_refused)
        lines << QDir::toNativeSeparators(folder.path) + QStringLiteral(": ") + RefusalText(folder);
    return lines;
}

QStringList SingleInstance::othersFolders() const {
    QStringList folders;
    for (const PrivateFolder& folder : m_refused)
        if (folder.otherUsers) folders << QDir::toNativeSeparators(folder.path);
    return folders;
}

InstanceRole SingleInstance::tryBecomeFirst() {
    giveBack();
    m_refused.clear();
    const QByteArray lockName = fileName(LockSuffix);
    // Every lock is taken before any socket is made. A start finds a running copy by its lock
    // alone, in any folder; the first copy's socket follows, and a later start that comes too
    // early tries again. Since all starts take the folders in the same order and keep every
    // lock they take, of two starts at once the one that comes second to a folder finds the
    // other's lock there.
    std::vector<std::unique_ptr<Folder>> locked;
    for (const FolderNames& names : m_folders) {
        std::vector<PrivateFolder> passedOver;
        PrivateFolder opened = OpenFirstPrivateFolder(names.names, &passedOver, names.makeMissing);
        for (PrivateFolder& other : passedOver) refuse(std::move(other));
        if (!opened.fd) {
            if (opened.refused()) refuse(std::move(opened));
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
                refuse(folder->place.path, error);
                break;
        }
    }
    // Before this start listens anywhere: a running copy whose lock file is gone (a cleaner
    // took it) still listens on its socket, and this start hands over to it, keeping none of the
    // locks it took on the way.
    for (std::unique_ptr<Folder>& folder : locked) {
        folder->socketName = fileName(SocketSuffix);
        switch (socketAnswer(*folder, &m_listenerPid)) {
            case SocketAnswer::Mine:
                useFolder(folder->place.path);
                folder->lock.release();
                m_later = std::move(folder);
                return InstanceRole::Later;
            case SocketAnswer::OtherUsers:
                refuse(folder->place.path, 0, true);
                folder.reset();
                break;
            case SocketAnswer::None:
                break;
        }
    }
    for (std::unique_ptr<Folder>& folder : locked) {
        if (!folder) continue;
        // A lock that later starts would find without anyone listening is no use: it is given
        // back with the folder.
        if (const int error = listen(*folder); error != 0) {
            refuse(folder->place.path, error);
            continue;
        }
        m_held.push_back(std::move(folder));
    }
    if (m_held.empty()) {
        useFolder(m_folders.front().names.front());
        return InstanceRole::Alone;
    }
    useFolder(m_held.front()->place.path);
    return InstanceRole::First;
}

SingleInstance::SocketAnswer SingleInstance::socketAnswer(const Folder& folder, qint64* pid) const {
    int error = 0;
    const FdHandle connected =
        ConnectTo(PathThroughFolder(folder.place, folder.socketName), &error);
    if (!connected) {
        // A full backlog: someone listens there, and a hand-over will find out who.
        return error == EAGAIN ? SocketAnswer::Mine : SocketAnswer::None;
    }
    return PeerIsSameUser(connected.get(), pid) ? SocketAnswer::Mine : SocketAnswer::OtherUsers;
}

int SingleInstance::listen(Folder& folder) {
    const int dir = folder.place.fd.get();
    const char* name = folder.socketName.constData();
    // A socket left by a copy that ended would keep the name taken; the lock held, and no answer
    // on it, say that no copy listens on it any more.
    if (unlinkat(dir, name, 0) != 0 && errno != ENOENT) return errno;
    sockaddr_un address{};
    if (const int error = FillAddress(PathThroughFolder(folder.place, folder.socketName), &address);
        error != 0)
        return error;
    FdHandle fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return errno;
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return errno;
    struct stat info {};
    if (fchmodat(dir, name, S_IRWXU, 0) != 0 ||
        fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || ::listen(fd.get(), ListenBacklog)) {
        const int error = errno;
        unlinkat(dir, name, 0);
        return error;
    }
    folder.socketDevice = info.st_dev;
    folder.socketInode = info.st_ino;
    folder.listener = std::move(fd);
    folder.notifier =
        std::make_unique<QSocketNotifier>(folder.listener.get(), QSocketNotifier::Read);
    connect(folder.notifier.get(), &QSocketNotifier::activated, this,
            [this, &folder] { acceptConnections(folder); });
    return 0;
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
    if (!reception.done) Drop(socket);
}

void SingleInstance::listenAgain() {
    for (const std::unique_ptr<Folder>& folder : m_held) {
        // The lock is still this copy's, but a start whose lock file a cleaner removed may
        // listen there meanwhile; its socket stays.
        if (folder->listener || socketAnswer(*folder) != SocketAnswer::None) continue;
        listen(*folder);
    }
}

qint64 SingleInstance::lockOwner() const {
    // Found by its socket, the copy is the process that answered: the lock file, made anew, names
    // this start.
    if (m_later && m_listenerPid != 0) return m_listenerPid;
    if (m_later)
        return InstanceLock::holderPidIn(m_later->place.fd.get(), fileName(LockSuffix).constData());
    return m_held.empty() ? 0 : qint64(getpid());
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
        if (socket->read(&answer, 1) != 1 || answer != Go || socket->bytesAvailable() > 0) {
            Drop(socket);
            return;
        }
        reception.done = true;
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
    // A sender that gave up meanwhile has closed: the frame goes with the socket.
    socket->write(&Ready, 1);
    socket->flush();
}

HandOverResult SingleInstance::handOver(const QByteArray& text, int limitMs,
                                        int busyLimitMs) const {
    const QByteArray frame = EncodeHandOver(text);
    if (!m_later || frame.size() > HandOverHeaderBytes + MaxHandOverBytes)
        return HandOverResult::NoAnswer;
    const int dir = m_later->place.fd.get();
    const QByteArray lockName = fileName(LockSuffix);
    const QByteArray path = PathThroughFolder(m_later->place, fileName(SocketSuffix));
    HandOverWait wait(limitMs, busyLimitMs);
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
