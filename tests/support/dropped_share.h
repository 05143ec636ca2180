#pragma once

#include <sys/types.h>

#include <string>

// A folder seen through a FUSE view (bindfs) that drops as a network share does: once Drop has
// killed the view's daemon, every access through it fails with ENOTCONN ("Transport endpoint is
// not connected"). mounted() is false where no FUSE view can be mounted here (no bindfs, no
// /dev/fuse, no right to mount); the test then has nothing to show. The view is unmounted with
// whichever tool the machine has, whatever the test did.
class DroppedShare {
public:
    explicit DroppedShare(const std::string& folder);
    ~DroppedShare();
    DroppedShare(const DroppedShare&) = delete;
    DroppedShare& operator=(const DroppedShare&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& path() const { return m_path; }
    // Kills the daemon; true once an access through the view fails with ENOTCONN.
    bool Drop();

private:
    void StopDaemon();

    std::string m_path;
    pid_t m_daemon = -1;
    bool m_mounted = false;
};
