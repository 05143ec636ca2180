// A by-name write the named-write check must catch: std::filesystem::rename over the name.
#include <filesystem>

void PutByFilesystemRename(const std::filesystem::path& made, const std::filesystem::path& path) {
    std::filesystem::rename(made, path);
}
