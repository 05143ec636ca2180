#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// A group's project folder `proj` with its output folder `proj/out`, and beside it the user's
// private folder `private`, which the user's own link `proj/myrenders` leads to, all in a
// temporary folder of their own, removed at the end. Another member of the group may swap the
// output folder and that link (rename with RENAME_EXCHANGE) at any moment.
class SharedProjectFolders {
public:
    SharedProjectFolders() {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/tavrolin_project_XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        m_top = pattern;
        std::error_code error;
        fs::create_directories(m_top + "/proj/out", error);
        if (!error) fs::create_directory(m_top + "/private", error);
        if (!error)
            fs::create_directory_symlink(m_top + "/private", m_top + "/proj/myrenders", error);
        m_made = !error;
    }
    ~SharedProjectFolders() {
        std::error_code ignored;
        if (!m_top.empty()) std::filesystem::remove_all(m_top, ignored);
    }
    SharedProjectFolders(const SharedProjectFolders&) = delete;
    SharedProjectFolders& operator=(const SharedProjectFolders&) = delete;

    // Whether the folders and the link were made.
    bool made() const { return m_made; }
    // A path under the temporary folder ("proj/myrenders/movie.avi").
    std::string at(const std::string& name) const { return m_top + "/" + name; }
    std::string out(const std::string& name = {}) const { return at("proj/out/" + name); }
    std::string mine(const std::string& name = {}) const { return at("private/" + name); }
    // What the other member does: the output folder becomes the link, and back again. False
    // where the system refused.
    bool swap() const {
        return ::renameat2(AT_FDCWD, at("proj/out").c_str(), AT_FDCWD, at("proj/myrenders").c_str(),
                           RENAME_EXCHANGE) == 0;
    }

private:
    std::string m_top;
    bool m_made = false;
};
