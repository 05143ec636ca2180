// A by-name write the named-write check must catch: std::filesystem::resize_file.
#include <filesystem>

void CutFileByName(const std::filesystem::path& path) {
    std::filesystem::resize_file(path, 0);
}
