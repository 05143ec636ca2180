#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// The files a save or render put in place with less than the permissions due to them (those of
// the file they replaced, or of a new file of their folder), because the file system refused or
// ignored them: each as it is then, so that the end of the save or render can name it and who
// can read it. Nothing that happens here fails the write. A save and a render clear the record
// when they begin; any thread may record.
struct PermissionShortfall {
    std::string path;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

void ClearPermissionShortfalls();
void RecordPermissionShortfall(std::string_view path, int fd) noexcept;
std::vector<PermissionShortfall> PermissionShortfalls();
