#pragma once

#include <string>
#include <vector>

// The names made in a folder while the object lives, as the system reports them (inotify's
// IN_CREATE), also those removed again at once, and those bytes were written to (IN_MODIFY): what
// a save or render wrote there, second files included, seen from outside the program. Made through
// any file system the kernel serves, a FUSE one too.
class NamesMadeIn {
public:
    explicit NamesMadeIn(const std::string& folder);
    ~NamesMadeIn();
    NamesMadeIn(const NamesMadeIn&) = delete;
    NamesMadeIn& operator=(const NamesMadeIn&) = delete;

    // False where the folder cannot be watched; the test then fails.
    bool watching() const { return m_watch >= 0; }
    // Every name made since the object was made, in order.
    std::vector<std::string> names();
    // Every name written to since then, each once, in the order first written.
    std::vector<std::string> written();

private:
    // Takes in what is queued now: the events of every call that has returned.
    void ReadEvents();

    int m_fd = -1;
    int m_watch = -1;
    std::vector<std::string> m_names;
    std::vector<std::string> m_written;
};
