#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A folder seen a second way: a FUSE view of it (bindfs) in a folder of its own, which can also
// drop as a network share does: once Drop has killed the view's daemon, every access through it
// fails with ENOTCONN ("Transport endpoint is not connected"). mounted() is false where no FUSE
// view can be mounted here (no bindfs, no /dev/fuse, no right to mount); the test then has
// nothing to show. The daemon holds none of the test runner's descriptors, and the view is
// unmounted however the test ends, with whichever tool this machine has: fusermount3 comes with
// FUSE 3, fusermount with the FUSE 2 that Debian's bindfs brings, umount with root.
class FuseView {
public:
    // `options`: bindfs's own, for a share that treats permissions its way ("--chmod-deny",
    // "--chmod-ignore", "--create-with-perms=go-rwx").
    explicit FuseView(const std::string& folder, const std::vector<std::string>& options = {});
    ~FuseView();
    FuseView(const FuseView&) = delete;
    FuseView& operator=(const FuseView&) = delete;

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
