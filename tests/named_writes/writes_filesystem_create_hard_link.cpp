// A by-name write the named-write check must catch: std::filesystem::create_hard_link.
#include <filesystem>

void PutByFilesystemLink(const std::filesystem::path& made, const std::filesystem::path& path) {
    std::filesystem::create_hard_link(made, path);
}
