#pragma once

#include <cstdint>
#include <string>

// The memory the process's control groups (a container, a service's MemoryMax) still let it
// take before the kernel kills it: at each level of its memory group, from its own up to the
// top the system shows it, the limit less what that level's processes use (file cache the
// kernel can drop counts as free), and the least of these. Both group hierarchies are read:
// memory.max and memory.current in the unified one, memory.limit_in_bytes and
// memory.usage_in_bytes in the older one. INT64_MAX when no level has a limit or the files
// cannot be read. The files are looked for under `root` ("/" for the running system).
int64_t CgroupMemoryRoom(const std::string& root = "/");
