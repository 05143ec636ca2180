#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FileSizeCap;

// A new empty folder on a small file system of its own (a tmpfs) where the process may mount
// one, else an ordinary temporary folder. Removed with everything in it.
class FaultFolder {
public:
    explicit FaultFolder(size_t bytes = 8 << 20);
    ~FaultFolder();
    FaultFolder(const FaultFolder&) = delete;
    FaultFolder& operator=(const FaultFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    bool mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};

// Writes into the folder fail as on a full disk for the life of the object: its own file
// system is filled ("No space left on device"), or, on an ordinary folder, the process's file
// size limit drops to nothing ("File too large"). Making new empty files still works.
class FullDisk {
public:
    explicit FullDisk(const FaultFolder& folder);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // The errno value the writes meet.
    int error() const { return m_error; }

private:
    std::string m_filler;
    std::unique_ptr<FileSizeCap> m_cap;
    int m_error = 0;
};

// The folder takes no new file for the life of the object: its own file system is mounted
// read-only ("Read-only file system"), or an ordinary folder loses its write permission
// ("Permission denied"), which only an unprivileged process meets. active() is false when
// neither can be had; the test then has nothing to show.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const FaultFolder& folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool active() const { return m_active; }
    int error() const { return m_error; }

private:
    std::string m_path;
    bool m_remounted = false;
    bool m_active = false;
    int m_error = 0;
};

// The folder takes no new file for the life of the object, while the files in it stay writable:
// it loses its write permission ("Permission denied"), which only an unprivileged process meets,
// or, for one that passes permissions, it is made immutable ("Operation not permitted").
// active() is false when neither can be had.
class NoNewFilesFolder {
public:
    explicit NoNewFilesFolder(const FaultFolder& folder);
    ~NoNewFilesFolder();
    NoNewFilesFolder(const NoNewFilesFolder&) = delete;
    NoNewFilesFolder& operator=(const NoNewFilesFolder&) = delete;

    bool active() const { return m_error != 0; }
    int error() const { return m_error; }

private:
    std::string m_path;
    bool m_immutable = false;
    int m_error = 0;
};

// Dates the entry (not a link's target) `age` back, as a file last changed that long ago.
bool SetAge(const std::string& path, std::chrono::seconds age);

// Writes `bytes` over the file in place and puts its times back as they were, as cp -p, touch -r
// and many sync tools do: only its change time tells. True once that shows the edit (a coarse
// clock may need to tick on first).
bool EditKeepingTimes(const std::string& path, const std::string& bytes);

// The temporary files (temporary_files.h) in a folder, and the lock files of their sessions, by
// name.
std::vector<std::string> TemporaryFilesIn(const std::string& folder);
std::vector<std::string> SessionLocksIn(const std::string& folder);

// Changes the first byte of the file that a write is making for `target` (its temporary name
// beside it), as a disk whose driver did not keep what was written gives it back: false where no
// such file with a byte in it is there.
bool ChangeFirstByteOfFileMadeFor(const std::string& target);

// Runs work over and over in a child process and stops the child (SIGSTOP) at a moment when a
// temporary file of its writing lies in the folder (more than `others` there already, which
// other copies left): a copy of the program caught in the middle of a save or render. Kill then
// ends it as kill -9 would, leaving that file behind.
class StoppedWriter {
public:
    StoppedWriter(const std::string& folder, const std::function<void()>& work, size_t others = 0);
    ~StoppedWriter();
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;

    // Stopped with a temporary file in the folder (false when none was caught in time).
    bool caught() const { return m_caught; }
    void Kill();

private:
    pid_t m_child = -1;
    bool m_caught = false;
};
