#pragma once

#include <memory>
#include <string>
#include <vector>

struct FIBITMAP;

// Decoded still pictures by file, so that one file used by several morphs is decoded once and
// its pixels shared. An entry lives as long as a picture holds its pixels, and only while the
// file on disk is the one decoded (same size, change time and file).

// The pixels of the file when a picture still holds them and the file is unchanged; *damage
// (when given) receives why the file decoded only in part, empty for a whole one.
std::shared_ptr<FIBITMAP> FindDecodedPicture(const std::string& path,
                                             std::string* damage = nullptr);
// Files the pixels under the path (a 32-bit bitmap decoded from it just now) with the loader's
// word on a file that decoded only in part, so that each later use of them says so too.
void RememberDecodedPicture(const std::string& path, const std::shared_ptr<FIBITMAP>& pixels,
                            const std::string& damage = {});

// Decodes the still pictures among the paths on several threads and files them; answers the
// pixels, which the caller holds while it hands them out. A file that is a movie or fails to
// decode is left for the caller's own load, which reports it.
std::vector<std::shared_ptr<FIBITMAP>> DecodePicturesInParallel(
    const std::vector<std::string>& paths);

// Forgets every entry (engine stop).
void ForgetDecodedPictures();
