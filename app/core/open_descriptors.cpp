#include "app/core/open_descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

int FreeDescriptors() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT_MAX;
    DIR* folder = opendir("/proc/self/fd");
    // Looking takes a descriptor of its own: where none is left for it, none is free.
    if (folder == nullptr) return errno == EMFILE || errno == ENFILE ? 0 : INT_MAX;
    // The folder's own descriptor is among the entries, and "." and "..".
    long open = -1;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.') ++open;
    closedir(folder);
    return int(std::clamp<long long>(static_cast<long long>(limit.rlim_cur) - std::max(open, 0L), 0,
                                     INT_MAX));
}
