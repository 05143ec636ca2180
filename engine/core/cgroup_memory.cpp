#include "engine/core/cgroup_memory.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/core/open_by_name.h"

namespace {

constexpr int64_t Unlimited = std::numeric_limits<int64_t>::max();

// The names of one hierarchy's files: the limit, the usage and, in the statistics, the file
// cache not used lately (which the kernel drops before it kills anything).
struct Hierarchy {
    const char* limit;
    const char* usage;
    const char* inactiveCache;
};
constexpr Hierarchy Unified{"memory.max", "memory.current", "inactive_file"};
constexpr Hierarchy Older{"memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file"};

// A group of the process in one hierarchy and where that hierarchy is mounted.
struct Group {
    const Hierarchy* hierarchy;
    std::string path;  // as /proc/self/cgroup names it
};

struct Mount {
    std::string root;   // the part of the hierarchy the mount shows
    std::string point;  // where it is mounted
};

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t end = text.find(separator); end != std::string_view::npos;
         end = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

std::optional<int64_t> ParseBytes(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return {};
    return value;
}

// The process's memory groups: the unified hierarchy's ("0::/path") and the older memory
// controller's ("4:memory:/path").
std::vector<Group> ProcessGroups(const std::string& root) {
    std::vector<Group> groups;
    for (const std::string& line : Split(ReadSmallFile(root + "/proc/self/cgroup"), '\n')) {
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            groups.push_back({&Unified, path});
            continue;
        }
        const std::vector<std::string> names = Split(controllers, ',');
        if (std::find(names.begin(), names.end(), "memory") != names.end())
            groups.push_back({&Older, path});
    }
    return groups;
}

// Where the hierarchy is mounted, from the mount table: the unified one as file system
// "cgroup2", the older memory controller as "cgroup" with "memory" among its options.
std::vector<Mount> HierarchyMounts(const std::string& root, const Hierarchy& hierarchy) {
    std::vector<Mount> mounts;
    for (const std::string& line : Split(ReadSmallFile(root + "/proc/self/mountinfo"), '\n')) {
        std::istringstream fields(line);
        std::vector<std::string> field;
        for (std::string word; fields >> word;) field.push_back(word);
        // id, parent, device, root, mount point, options, optional fields, "-", type, source,
        // the file system's options.
        const auto dash = std::find(field.begin(), field.end(), "-");
        if (field.size() < 5 || dash == field.end() || field.end() - dash < 4) continue;
        const std::string& type = dash[1];
        const std::vector<std::string> options = Split(dash[3], ',');
        const bool matches = &hierarchy == &Unified
                                 ? type == "cgroup2"
                                 : type == "cgroup" && std::find(options.begin(), options.end(),
                                                                 "memory") != options.end();
        if (matches) mounts.push_back({field[3], field[4]});
    }
    return mounts;
}

// The group's folder under the mount, or empty when the mount does not show it.
std::string GroupFolder(const std::string& path, const Mount& mount) {
    if (mount.root == "/") return mount.point + (path == "/" ? "" : path);
    if (path == mount.root) return mount.point;
    if (path.compare(0, mount.root.size() + 1, mount.root + "/") == 0)
        return mount.point + path.substr(mount.root.size());
    return {};
}

// The room one level leaves: its limit less what it uses; Unlimited without a limit.
int64_t LevelRoom(const std::string& folder, const Hierarchy& hierarchy) {
    const std::optional<int64_t> limit = ParseBytes(ReadSmallFile(folder + "/" + hierarchy.limit));
    const std::optional<int64_t> usage = ParseBytes(ReadSmallFile(folder + "/" + hierarchy.usage));
    if (!limit || !usage) return Unlimited;
    int64_t droppable = 0;
    const std::string key = std::string(hierarchy.inactiveCache) + " ";
    for (const std::string& line : Split(ReadSmallFile(folder + "/memory.stat"), '\n')) {
        if (line.compare(0, key.size(), key) == 0)
            droppable = ParseBytes(std::string_view(line).substr(key.size())).value_or(0);
    }
    const int64_t used = *usage - std::min(droppable, *usage);
    return std::max<int64_t>(0, *limit - used);
}

// The least room of the group's levels, from its own folder up to the mount point.
int64_t GroupRoom(const std::string& root, const Group& group) {
    for (const Mount& mount : HierarchyMounts(root, *group.hierarchy)) {
        std::string folder = GroupFolder(group.path, mount);
        if (folder.empty()) continue;
        int64_t room = Unlimited;
        for (;;) {
            room = std::min(room, LevelRoom(root + folder, *group.hierarchy));
            if (folder.size() <= mount.point.size()) break;
            folder.erase(folder.rfind('/'));
            if (folder.size() < mount.point.size()) folder = mount.point;
        }
        return room;
    }
    return Unlimited;
}

}  // namespace

int64_t CgroupMemoryRoom(const std::string& root) {
    // A root of "/" would double the slash of every absolute path that follows it.
    const std::string base = root == "/" ? std::string() : root;
    int64_t room = Unlimited;
    for (const Group& group : ProcessGroups(base)) room = std::min(room, GroupRoom(base, group));
    return room;
}
