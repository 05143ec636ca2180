/*
 * Helpers for Unix stream sockets: fill an address from a path, connect to it without blocking,
 * and check whether the connected peer runs under this process's real user id.
 */
#include "app/core/unix_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool PeerIsSameUser(int fd, qint64* pid) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    // An answer shorter than the whole struct leaves the ids unread, so it counts as another
    // user's.
    if (size != sizeof credentials) return false;
    if (pid != nullptr) *pid = credentials.pid;
    return credentials.uid == getuid();
}

int FillAddress(const QByteArray& path, sockaddr_un* address) {
    *address = {};
    address->sun_family = AF_UNIX;
    // The address was zeroed, so the path keeps a closing zero byte only if it is shorter than
    // sun_path.
    if (path.size() >= qsizetype(sizeof address->sun_path)) return ENAMETOOLONG;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return 0;
}

FdHandle ConnectTo(const QByteArray& path, int* error) {
    sockaddr_un address{};
    // A fitting path sets `error` to 0, and a successful connect leaves it so.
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
