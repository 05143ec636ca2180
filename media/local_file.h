#pragma once

// Movie paths come from layout files. FFmpeg would also open network protocols, so every
// path is checked here and handed to FFmpeg as an explicit local file.

#include <string>

// True when the path names a URL ("scheme://..."), which is never opened.
bool LooksLikeUrl(const std::string& path);

// The path as FFmpeg's file protocol sees it ("file:" prefix, so that a colon inside the
// path is not taken for a protocol name).
std::string LocalFileUrl(const std::string& path);

// Only the file protocol is allowed for every FFmpeg open.
inline constexpr const char* kLocalProtocolWhitelist = "file";
