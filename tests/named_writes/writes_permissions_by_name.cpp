// A by-name write the named-write check must catch: a file's permissions widened by its name,
// which a link another user put there leads to another file.
#include <filesystem>

void WidenByName(const std::filesystem::path& path) {
    std::filesystem::permissions(path, std::filesystem::perms::all);
}
