#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QSocketNotifier>
#include <memory>

#include "app/core/instance_lock.h"
#include "app/core/private_folder.h"
#include "app/core/single_instance.h"
#include "engine/core/fd_handle.h"

// The lock's and the socket's names in a folder: the program's name and these.
inline const char* const LockSuffix = ".lock";
inline const char* const SocketSuffix = ".socket";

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
