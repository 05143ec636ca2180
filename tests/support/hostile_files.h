#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// A temporary folder holding files that are not regular files: a FIFO (made with mkfifo),
// a dangling and a looping symbolic link. Removed with everything in it.
class SpecialFilesFolder {
public:
    SpecialFilesFolder();
    ~SpecialFilesFolder();
    SpecialFilesFolder(const SpecialFilesFolder&) = delete;
    SpecialFilesFolder& operator=(const SpecialFilesFolder&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }
    // A FIFO nobody writes to: a blocking open for reading would wait forever.
    std::string fifo() const { return (m_folder / "pipe").string(); }
    // A symbolic link to a file that does not exist.
    std::string danglingLink() const { return (m_folder / "dangling").string(); }
    // Two symbolic links that point at each other.
    std::string loopingLink() const { return (m_folder / "loop1").string(); }
    // A path inside the folder.
    std::string path(const std::string& name) const { return (m_folder / name).string(); }

private:
    std::filesystem::path m_folder;
};

// A file that cannot be opened or read, and what a reader of it answers: the result (101 it
// cannot be opened, 102 it cannot be read) and the reason recorded with it (an errno value, or
// NotRegularFileError).
struct UnreadableFile {
    const char* what;
    std::string path;
    int result;
    int error;
};

// The cases the folder offers: a missing file, a folder, a path through a file, a dangling and
// a looping link, a FIFO, a file the system fails to read (/proc/self/mem at its start), and,
// for an unprivileged process, a file it may not read. Files made here stay in the folder.
std::vector<UnreadableFile> UnreadableFiles(const SpecialFilesFolder& folder);

// Runs the work and fails the test when it has not ended within the limit. A hung call
// cannot be abandoned safely, so the test program then ends at once with a failure instead of
// hanging the test run.
void ExpectFinishesWithin(std::chrono::milliseconds limit, const std::function<void()>& work,
                          const char* what);

// Makes a FIFO at path; false when it cannot.
bool MakeFifo(const std::string& path);

// A user that is neither this process's nor root: "nobody" where that is not this process's.
uid_t OtherUserId();
// Makes a symbolic link at path, to target, as another user (`owner`) would: the link is given
// to them. False where this process may not give a file away (it is neither root nor holds
// CAP_CHOWN), or the link cannot be made; a test then skips, saying so.
bool MakeOtherUsersLink(const std::string& target, const std::string& path,
                        uid_t owner = OtherUserId());
inline constexpr const char* NoOtherUserReason =
    "giving a link to another user takes root or CAP_CHOWN, which this process lacks";

// Makes a regular file at path with the permission bits, as another user would in a shared
// folder: the file is given to them. False where this process may not give it away (the file is
// then not left) or cannot make it.
bool MakeOtherUsersFile(const std::string& path, mode_t mode, uid_t owner = OtherUserId());
// Opens the file as another user would (a child process that takes their ids) with the open
// flags: 0 when it opened, else the system's error; -1 where this process cannot act as them
// (only root can). Whatever it opened is closed again at once.
int OpenAsOtherUser(const std::string& path, int flags, uid_t user = OtherUserId());

// ExpectFinishesWithin for work that answers a result, which is returned.
template <typename Work>
auto FinishesWithin(std::chrono::milliseconds limit, Work work, const char* what) {
    decltype(work()) result{};
    ExpectFinishesWithin(
        limit, [&] { result = work(); }, what);
    return result;
}
