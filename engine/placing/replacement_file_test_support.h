#pragma once

// What the tests of ReplacementFile share: a fresh folder per test, with readers and writers of
// its files, and a few words for the record of what was placed short of its due.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_result.h"
#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"

class ReplacementFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavrolin_replace_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::string(pattern) + "/";
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Writes `bytes` over whatever is at `path` as a save does, or as a render does over the file
    // there now (agreed to), with no shortfall of an earlier write left; true where it took the
    // name.
    static bool WrittenAs(bool render, const std::string& path, const std::string& bytes) {
        const AgreedTarget agreed = ReadRegularFileIdentity(path);
        ClearPermissionShortfalls();
        ReplacementFile file;
        return file.Create(path) == Ok && file.Write(bytes) && PlaceAs(render, file, agreed);
    }
    // Makes the new file under the umask given, as a program run under it would.
    static int CreateUnder(mode_t mask, ReplacementFile& file, const std::string& path) {
        const mode_t previous = ::umask(mask);
        const int created = file.Create(path);
        ::umask(previous);
        return created;
    }
    // Puts the new file in place as a save does (over whatever is there) or as a render does
    // (only over the file agreed to); true where it took the name.
    static bool PlaceAs(bool render, ReplacementFile& file, const AgreedTarget& agreed) {
        return render ? file.CommitOver(agreed) == ReplacementFile::Placement::Placed
                      : file.Commit();
    }
    // The names in the folder, so that a leftover new file shows up. A FUSE view keeps a file
    // removed while open as ".fuse_hidden..." until it learns, a moment after, that it was
    // closed: such names are waited out for a while, as they are the view's, not the program's.
    std::vector<std::string> Names() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            const bool hidden = std::any_of(
                names.begin(), names.end(),
                [](const std::string& name) { return name.rfind(".fuse_hidden", 0) == 0; });
            if (!hidden || std::chrono::steady_clock::now() > deadline) return names;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string dir;
};

// The record of what was put in place short of its due, in a few words: the reasons, the group
// or owner it could not have, and who may do what with the file as it is.
inline std::string Described(const std::vector<PermissionShortfall>& files) {
    std::string text;
    for (const PermissionShortfall& file : files) {
        const FileAccess& access = file.access;
        text += std::to_string(file.lacking.reasons) + " group " +
                std::to_string(file.lacking.group) + " owner " +
                std::to_string(file.lacking.owner) + " | " + std::to_string(access.owner) + ":" +
                std::to_string(access.group) + " " + std::to_string(access.ownerRights) +
                std::to_string(access.groupRights) + std::to_string(access.otherRights);
        for (const NamedRights& user : access.users)
            text += " user " + std::to_string(user.id) + "=" + std::to_string(user.rights);
        text += ";";
    }
    return text;
}

inline std::string Reasons(std::initializer_list<ShortfallReason> reasons) {
    unsigned bits = 0;
    for (const ShortfallReason reason : reasons) bits |= static_cast<unsigned>(reason);
    return std::to_string(bits);
}
