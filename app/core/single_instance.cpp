// Which copy of the program runs: the lock it takes in each of the user's private folders that
// can hold one and the socket it listens on there, the folders it passes over and why, and who
// holds the lock when it is another.
#include "app/core/single_instance.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <cerrno>

#include "app/core/app_folders.h"
#include "app/core/instance_folder.h"
#include "app/core/instance_lock.h"
#include "app/core/unix_socket.h"
#include "ui/text/shown_file_name.h"

namespace {

// Starts past those served wait here (the system caps it at net.core.somaxconn); a pending
// connection takes none of this copy's descriptors.
constexpr int ListenBacklog = 4096;
// How long connections wait when this copy has no room for them, before it looks again.
constexpr int AcceptPauseMs = 200;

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
    QStringList passedOver;
    if (const QString state = StateFolder(&passedOver); !state.isEmpty())
        standIns << QDir(state).filePath(name);
    QStringList openWays;
    for (const QString& folder : passedOver) openWays << QDir(folder).filePath(name);
    folders.push_back({standIns, true, openWays});
    return folders;
}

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
    dropHandOvers();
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
        lines << ShownFileName(folder.path) + QStringLiteral(": ") + RefusalText(folder);
    return lines;
}

QStringList SingleInstance::othersFolders() const {
    QStringList folders;
    for (const PrivateFolder& folder : m_refused)
        if (folder.otherUsers) folders << ShownFileName(folder.path);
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
            for (const QString& way : names.openWays) refuse(OnOpenWay(way));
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

qint64 SingleInstance::lockOwner() const {
    // Found by its socket, the copy is the process that answered: the lock file, made anew, names
    // this start.
    if (m_later && m_listenerPid != 0) return m_listenerPid;
    if (m_later)
        return InstanceLock::holderPidIn(m_later->place.fd.get(), fileName(LockSuffix).constData());
    return m_held.empty() ? 0 : qint64(getpid());
}
