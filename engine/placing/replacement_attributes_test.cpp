// The user's own attributes of the file replaced, kept by the new one or named where they are lost.

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <stdlib.h>
#include <sys/statfs.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/placing/permission_shortfalls.h"
#include "engine/placing/replacement_file.h"
#include "engine/placing/replacement_file_test_support.h"
#include "tests/support/fault_folders.h"
#include "tests/support/file_acls.h"
#include "tests/support/fuse_view.h"

namespace fs = std::filesystem;

namespace {

// The user's own attributes of a replaced file (a file manager's tags, the address it came
// from) are kept by a save or render, as getfattr reads them. Through a share (a file system that a
// program serves, whose server would give them by the file's name) none are given, the file is
// placed all the same and they are named. A share that keeps no attributes at all shows the file
// with none, and none are missed.
TEST_F(ReplacementFileTest, TheUsersAttributesAreKeptOrNamed) {
    Put(dir + "probe", "");
    if (!SetAttribute(dir + "probe", "user.probe", "1")) GTEST_SKIP() << NoAttributesReason;
    fs::remove(dir + "probe");
    const std::string real = dir + "out.gif";
    const std::vector<std::string> names = {"user.xdg.origin.url", "user.xdg.tags"};
    enum class Kept { All, NoneNamed, NoneSeen };
    const struct {
        const char* share;  // bindfs's option for the view written through; null: none
        Kept kept;
    } cases[] = {
        {nullptr, Kept::All},
        {"--xattr-ro", Kept::NoneNamed},
        {"--xattr-none", Kept::NoneSeen},
    };
    for (const auto& c : cases) {
        std::unique_ptr<FuseView> view;
        if (c.share != nullptr) {
            view = std::make_unique<FuseView>(dir, std::vector<std::string>{c.share});
            if (!view->mounted()) GTEST_SKIP() << view->reason();
        }
        const std::string path = view ? view->path() + "/out.gif" : real;
        for (const bool render : {false, true}) {
            SCOPED_TRACE(std::string(c.share != nullptr ? c.share : "directly") +
                         (render ? ", render" : ", save"));
            Put(real, "older");
            ASSERT_TRUE(SetAttribute(real, names[1], "holiday,beach"));
            ASSERT_TRUE(SetAttribute(real, names[0], "https://example.org/out.gif"));
            const std::string attributes = AttributeText(real);
            ASSERT_NE(attributes, "");
            ASSERT_TRUE(WrittenAs(render, path, "newer"));
            EXPECT_EQ(Read(real), "newer");
            const std::vector<PermissionShortfall> shortfalls = PermissionShortfalls();
            if (c.kept == Kept::All) {
                EXPECT_EQ(AttributeText(real), attributes);
                EXPECT_TRUE(shortfalls.empty());
                continue;
            }
            EXPECT_EQ(AttributeText(real), "");
            if (c.kept == Kept::NoneSeen) {
                EXPECT_EQ(Described(shortfalls), "");
                continue;
            }
            ASSERT_EQ(shortfalls.size(), 1u);
            EXPECT_EQ(std::to_string(shortfalls[0].lacking.reasons),
                      Reasons({ShortfallReason::AttributesLost, ShortfallReason::NotGivenByName}));
            std::vector<std::string> lost = shortfalls[0].lacking.attributes;
            std::sort(lost.begin(), lost.end());
            EXPECT_EQ(lost, names);
        }
    }
}

// A file system that keeps a file's attributes and its ACL in one room (ext4: the inode and one
// block) fills it with the attributes of a file that has no ACL. The new file, which its folder's
// default ACL gave one, loses that ACL before it takes the attributes, so that they all fit it as
// they fit the file it replaces.
TEST_F(ReplacementFileTest, AnInheritedAclTakesNoRoomFromTheAttributes) {
    if (!SetAcl(dir, "u:4000123:r,g:4000200:r,u:4000124:rw", true)) GTEST_SKIP() << NoAclReason;
    const std::string path = dir + "out.gif";
    for (const bool render : {false, true}) {
        SCOPED_TRACE(render ? "render" : "save");
        fs::remove(path);
        Put(path, "older");
        ASSERT_TRUE(SetAcl(path, "u::rw,g::r,o::r"));
        ASSERT_EQ(::removexattr(path.c_str(), "system.posix_acl_access"), 0);
        int count = 0;
        for (; count < 4000; ++count) {
            const std::string name = "user.tag" + std::to_string(1000 + count);
            if (::setxattr(path.c_str(), name.c_str(), "0123456789abcdef", 16, 0) != 0) break;
        }
        if (count == 4000) GTEST_SKIP() << "this file system has room for any attributes";
        ASSERT_GT(count, 0) << std::strerror(errno);
        const std::string attributes = AttributeText(path);
        ASSERT_TRUE(WrittenAs(render, path, "newer"));
        EXPECT_EQ(Read(path), "newer");
        EXPECT_EQ(AttributeText(path), attributes);
        EXPECT_EQ(Described(PermissionShortfalls()), "");
    }
}

// A folder on a tmpfs, which holds more user attributes than the system lists at once (ext4
// holds a few dozen): one of its own where the process may mount it, else one in /dev/shm where
// that is a tmpfs, as it is for a plain user. No path where neither can be had.
class TmpfsFolder {
public:
    TmpfsFolder() : m_own(size_t{64} << 20) {
        if (m_own.mounted()) {
            m_path = m_own.path();
            return;
        }
        struct statfs system {};
        char pattern[] = "/dev/shm/tavrolin_attributes_XXXXXX";
        if (::statfs("/dev/shm", &system) == 0 && system.f_type == TMPFS_MAGIC &&
            ::mkdtemp(pattern) != nullptr)
            m_path = m_made = pattern;
    }
    ~TmpfsFolder() {
        std::error_code ignored;
        if (!m_made.empty()) fs::remove_all(m_made, ignored);
    }
    TmpfsFolder(const TmpfsFolder&) = delete;
    TmpfsFolder& operator=(const TmpfsFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    FaultFolder m_own;
    std::string m_path;
    std::string m_made;
};

// However many user attributes a replaced file has and however large, a save or render keeps
// them all, as getfattr reads them, where the system lists their names: Linux lists 64 KiB of
// names at most, whatever the buffer. Past that not even their names can be had, by this program
// or getfattr: the file is placed without them, and that is told with the system's reason.
TEST_F(ReplacementFileTest, AttributesPastWhatTheSystemListsAreToldAsLost) {
    TmpfsFolder folder;
    if (folder.path().empty()) GTEST_SKIP() << "no tmpfs here to hold 64 KiB of attribute names";
    const std::string path = folder.path() + "/out.gif";
    Put(path, "");
    if (::setxattr(path.c_str(), "user.probe", "1", 1, 0) != 0)
        GTEST_SKIP() << "this tmpfs keeps no user attributes: " << std::strerror(errno);
    const struct {
        const char* name;
        int count;
        size_t nameBytes;  // each, "user." included
        size_t valueBytes;
        bool kept;
    } cases[] = {
        {"700 tags, 94,500 bytes of names", 700, 134, 16, false},
        {"256 names of 255 bytes, the most that is listed", 256, 255, 1, true},
        {"257 names of 255 bytes", 257, 255, 1, false},
        {"5,000 short names", 5000, 12, 1, true},
        {"eight values of 64 KiB", 8, 16, size_t{64} << 10, true},
    };
    for (const auto& c : cases) {
        for (const bool render : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (render ? ", render" : ", save"));
            fs::remove(path);
            Put(path, "older");
            for (int i = 0; i < c.count; ++i) {
                std::string name = "user." + std::to_string(100000 + i);
                name.resize(c.nameBytes, 'x');
                const std::string value(c.valueBytes, static_cast<char>('a' + i % 26));
                ASSERT_EQ(::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0), 0)
                    << name << ": " << std::strerror(errno);
            }
            const std::string attributes = AttributeText(path);
            // What the system itself says of the list, as the kernel limits it.
            EXPECT_EQ(attributes.empty(), !c.kept);
            ASSERT_TRUE(WrittenAs(render, path, "newer"));
            EXPECT_EQ(Read(path), "newer");
            const std::vector<PermissionShortfall> shortfalls = PermissionShortfalls();
            if (c.kept) {
                EXPECT_EQ(AttributeText(path), attributes);
                EXPECT_EQ(Described(shortfalls), "");
                continue;
            }
            EXPECT_EQ(::listxattr(path.c_str(), nullptr, 0), 0);
            ASSERT_EQ(shortfalls.size(), 1u);
            EXPECT_EQ(shortfalls[0].path, path);
            EXPECT_EQ(std::to_string(shortfalls[0].lacking.reasons),
                      Reasons({ShortfallReason::AttributesUnlisted}));
            EXPECT_EQ(shortfalls[0].lacking.attributesError, E2BIG);
        }
    }
}

}  // namespace
