#pragma once

#include <sys/un.h>

#include <QByteArray>
#include <QtGlobal>

#include "engine/core/fd_handle.h"

// The process at the other end of a connected socket; its user is not this user's when asked
// and it is another's.
bool PeerIsSameUser(int fd, qint64* pid = nullptr);

// 0, or why the path does not fit a socket address.
int FillAddress(const QByteArray& path, sockaddr_un* address);

// A connected socket, or none with the system's reason in `error`.
FdHandle ConnectTo(const QByteArray& path, int* error);
