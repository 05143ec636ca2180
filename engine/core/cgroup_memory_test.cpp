#include "engine/core/cgroup_memory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int64_t Unlimited = std::numeric_limits<int64_t>::max();
constexpr int64_t MB = 1000 * 1000;

// Mount tables as the kernel writes them: a system with only the unified hierarchy, and one
// with the older memory controller beside it.
const char* const UnifiedMounts =
    "25 30 0:22 / /proc rw,nosuid - proc proc rw\n"
    "31 25 0:26 / /sys/fs/cgroup rw,nosuid,nodev shared:9 - cgroup2 cgroup2 rw,nsdelegate\n";
const char* const OlderMounts =
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "36 31 0:33 / /sys/fs/cgroup/pids rw,relatime - cgroup cgroup rw,pids\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // path under the root: contents
    int64_t room;
};

// Each case lays out the files of one system under a root folder of its own.
class CgroupMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavrolin_cgroup_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    std::string LayOut(const Case& c) {
        const fs::path root = m_root / c.name;
        for (const auto& [path, text] : c.files) {
            fs::create_directories((root / path).parent_path());
            std::ofstream(root / path) << text;
        }
        return root.string();
    }

    fs::path m_root;
};

TEST_F(CgroupMemoryTest, TheRoomIsTheLeastThatAnyLevelOfTheGroupLeaves) {
    const std::string user = "sys/fs/cgroup/user.slice/app.scope/";
    const Case cases[] = {
        {"unified_limited",
         {{"proc/self/cgroup", "0::/user.slice/app.scope\n"},
          {"proc/self/mountinfo", UnifiedMounts},
          {user + "memory.max", "130000000\n"},
          {user + "memory.current", "50000000\n"}},
         80 * MB},
        {"unified_max",
         {{"proc/self/cgroup", "0::/user.slice/app.scope\n"},
          {"proc/self/mountinfo", UnifiedMounts},
          {user + "memory.max", "max\n"},
          {user + "memory.current", "50000000\n"}},
         Unlimited},
        // File cache not used lately is dropped before anything is killed.
        {"unified_cache_counts_as_room",
         {{"proc/self/cgroup", "0::/user.slice/app.scope\n"},
          {"proc/self/mountinfo", UnifiedMounts},
          {user + "memory.max", "130000000\n"},
          {user + "memory.current", "120000000\n"},
          {user + "memory.stat", "anon 70000000\nfile 50000000\ninactive_file 40000000\n"}},
         50 * MB},
        {"older_limited",
         {{"proc/self/cgroup", "5:pids:/box\n4:memory:/box\n0::/\n"},
          {"proc/self/mountinfo", OlderMounts},
          {"sys/fs/cgroup/memory/box/memory.limit_in_bytes", "136314880\n"},
          {"sys/fs/cgroup/memory/box/memory.usage_in_bytes", "36314880\n"},
          {"sys/fs/cgroup/memory/box/memory.stat", "inactive_file 9\ntotal_inactive_file 0\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", "4000000000\n"}},
         100 * MB},
        // A service without a limit of its own inside a slice that has one.
        {"nested_unlimited_inside_limited",
         {{"proc/self/cgroup", "0::/user.slice/app.scope\n"},
          {"proc/self/mountinfo", UnifiedMounts},
          {user + "memory.max", "max\n"},
          {user + "memory.current", "30000000\n"},
          {"sys/fs/cgroup/user.slice/memory.max", "200000000\n"},
          {"sys/fs/cgroup/user.slice/memory.current", "150000000\n"}},
         50 * MB},
        // The parent's other groups have used most of its limit.
        {"nested_parent_fuller",
         {{"proc/self/cgroup", "4:memory:/box/app\n"},
          {"proc/self/mountinfo", OlderMounts},
          {"sys/fs/cgroup/memory/box/app/memory.limit_in_bytes", "100000000\n"},
          {"sys/fs/cgroup/memory/box/app/memory.usage_in_bytes", "10000000\n"},
          {"sys/fs/cgroup/memory/box/memory.limit_in_bytes", "120000000\n"},
          {"sys/fs/cgroup/memory/box/memory.usage_in_bytes", "100000000\n"}},
         20 * MB},
        // In a container the mount shows the container's own group as its top.
        {"container_sees_its_group_as_the_top",
         {{"proc/self/cgroup", "4:memory:/docker/f00d\n"},
          {"proc/self/mountinfo",
           "35 31 0:32 /docker/f00d /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
          {"sys/fs/cgroup/memory/memory.limit_in_bytes", "64000000\n"},
          {"sys/fs/cgroup/memory/memory.usage_in_bytes", "4000000\n"}},
         60 * MB},
        {"over_the_limit",
         {{"proc/self/cgroup", "0::/user.slice/app.scope\n"},
          {"proc/self/mountinfo", UnifiedMounts},
          {user + "memory.max", "100000000\n"},
          {user + "memory.current", "100004096\n"}},
         0},
        {"no_process_files", {{"sys/fs/cgroup/memory.max", "100000000\n"}}, Unlimited},
        // The unified hierarchy beside the older one has no memory controller of its own.
        {"group_without_memory_files",
         {{"proc/self/cgroup", "4:memory:/\n0::/user.slice/app.scope\n"},
          {"proc/self/mountinfo", OlderMounts},
          {"sys/fs/cgroup/unified/user.slice/app.scope/cgroup.procs", "1\n"}},
         Unlimited},
    };
    for (const Case& c : cases) EXPECT_EQ(c.room, CgroupMemoryRoom(LayOut(c))) << c.name;
}

}  // namespace
