#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A folder seen a second way: a FUSE view of it (bindfs) in a folder of its own, which can also
// drop as a network share does: once Drop has killed the view's daemon, every access through it
// fails with ENOTCONN ("Transport endpoint is not connected"). Where this machine has no FUSE
// (NoFuseViewReason) mounted() is false and reason() says why: the test skips, saying so. Where
// it has FUSE, a view that does not come up fails the test that asked for it, naming what
// bindfs said. The wait is for the mount itself, however long a loaded machine takes, with only
// a deadline far beyond any mount's time as a last resort, which also fails. The daemon holds
// none of the test runner's descriptors, and the view is unmounted however the test ends, with
// whichever tool this machine has: fusermount3 comes with FUSE 3, fusermount with the FUSE 2
// that Debian's bindfs brings, umount with root.
class FuseView {
public:
    // What the kernel keeps of the view's answers: nothing, so that a dropped view fails every
    // access at once; or what it keeps as users mount a view, for a second, during which it
    // answers a look at a name, or at an open file, from what it was told before.
    enum class KernelCache { Off, AsUsersMount };
    // `options`: bindfs's own, for a share that treats permissions its way ("--chmod-deny",
    // "--chmod-ignore", "--chown-deny", "--create-with-perms=go-rwx").
    explicit FuseView(const std::string& folder, const std::vector<std::string>& options = {},
                      KernelCache cache = KernelCache::Off);
    ~FuseView();
    FuseView(const FuseView&) = delete;
    FuseView& operator=(const FuseView&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& path() const { return m_path; }
    // Why there is no view: this machine has no FUSE, or the view did not come up.
    const std::string& reason() const { return m_reason; }
    // Kills the daemon; true once an access through the view fails with ENOTCONN (a view with
    // the kernel's cache may still answer a look it remembers).
    bool Drop();

private:
    void StopDaemon();

    std::string m_path;
    std::string m_reason;
    pid_t m_daemon = -1;
    bool m_mounted = false;
};

// Why this machine has no FUSE, decided once: no /dev/fuse that opens. Empty where it has.
const std::string& NoFuseReason();
// Why it cannot mount FUSE views, decided once: no FUSE, or no bindfs or fusermount on the search
// path. Empty where it can.
const std::string& NoFuseViewReason();

// The program's file on the search path, or empty.
std::string FindProgram(const std::string& name);

// Whether a file system is mounted at the folder, as this process's mount table lists it.
bool IsMountPoint(const std::string& folder);

// Waits until a file system is mounted at the folder, woken by every change of the mount table,
// while `helper` (a child's process id; -1: none) runs: true once it is there; false, with why in
// `failure`, when the helper ended first (it is then reaped, and `helper` set to -1) or the mount
// did not come within a deadline far beyond any mount's time.
bool WaitForMount(const std::string& folder, pid_t* helper, std::string* failure);
