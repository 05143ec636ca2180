#pragma once

#include <QtGlobal>

#include "engine/core/fd_handle.h"

// The running copy's lock: an flock on a file in one of the user's private folders, held for as
// long as its descriptor is open. The kernel lets it go the moment the holder ends, however it
// ends, so no process number has to be judged: whatever runs under a dead copy's number, and
// whatever the host is called now, its lock is free. The file holds the holder's process number
// for messages only.
class InstanceLock {
public:
    enum class Outcome {
        Taken,        // this start holds it now
        HeldByOther,  // a running copy holds it
        Refused,      // the file cannot serve as the lock (`error` says why)
    };

    // Opens (making it when missing) the file `name` in the folder open as `folderFd`, without
    // following a link; the file must be a regular file of this user's with no other name. A
    // lock taken that cannot record this process's number is given back and refused.
    Outcome tryTake(int folderFd, const char* name, int* error);
    bool isHeld() const { return bool(m_fd); }
    // Gives the lock back.
    void release() { m_fd.Close(); }

    // Whether a running copy holds the lock in that folder now (false when there is no such
    // file). Asks with a shared lock, which two askers can hold at once.
    static bool isHeldIn(int folderFd, const char* name);
    // The process number written into the lock file, 0 when unknown.
    static qint64 holderPidIn(int folderFd, const char* name);

private:
    FdHandle m_fd;
};
