/*
 * Path checks that keep FFmpeg opens limited to plain local files.
 */
#include "media/local_file.h"

bool LooksLikeUrl(const std::string& path) {
    return path.find("://") != std::string::npos;
}

std::string LocalFileUrl(const std::string& path) {
    return "file:" + path;
}
