// A by-name write the named-write check must catch: std::filesystem::create_symlink.
#include <filesystem>

void PointByFilesystemLink(const std::filesystem::path& target, const std::filesystem::path& path) {
    std::filesystem::create_symlink(target, path);
}
