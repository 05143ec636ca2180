/*
 * Keeps a process-wide map from file path to weakly held decoded pixels, so the map itself never
 * keeps pixels alive. FindDecodedPicture answers an entry only while its pixels live and the
 * file's identity, read now, equals the one stored by RememberDecodedPicture; otherwise it erases
 * the entry. DecodePicturesInParallel fills the map for a list of paths on several threads and
 * returns strong pointers that hold the pixels alive. One mutex guards every access to the map.
 */
#include "engine/pictures/decoded_pictures.h"

#include <FreeImage.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/core/bitmap_handle.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_handle.h"
#include "engine/core/freeimage_stdio.h"
#include "engine/core/regular_file.h"
#include "engine/pictures/picture_loader.h"
#include "engine/placing/file_identity.h"

namespace {

// What tells whether the picture's file changed since it was decoded.
using FileStamp = FileIdentity;

// False when no regular-file identity can be read for the path. The stamp is left untouched then.
bool StampOf(const std::string& path, FileStamp* stamp) {
    const std::optional<FileIdentity> identity = ReadRegularFileIdentity(path);
    if (!identity) return false;
    *stamp = *identity;
    return true;
}

struct Entry {
    FileStamp stamp;
    std::weak_ptr<FIBITMAP> pixels;
    std::string damage;
};

struct Store {
    std::mutex lock;
    std::map<std::string, Entry> entries;
};

Store& TheStore() {
    static Store store;
    return store;
}

// Whether the image library reads the file as a still picture (movies go through the host).
bool IsStillPicture(const std::string& path) {
    FilePtr file = OpenRegularFileForReading(path.c_str());
    if (!file) return false;
    FreeImageIO io = StdioFreeImageIO();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(&io, file.get(), 0);
    return format != FIF_UNKNOWN && FreeImage_FIFSupportsReading(format);
}

}  // namespace

std::shared_ptr<FIBITMAP> FindDecodedPicture(const std::string& path, std::string* damage) {
    FileStamp stamp;
    // The file is stamped before the lock is taken, so no file system access happens under it. A
    // path that cannot be stamped is never found.
    if (!StampOf(path, &stamp)) return nullptr;
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    auto it = store.entries.find(path);
    if (it == store.entries.end()) return nullptr;
    std::shared_ptr<FIBITMAP> pixels = it->second.pixels.lock();
    // A dead or stale entry is erased at once rather than left for the next
    // RememberDecodedPicture.
    if (pixels == nullptr || !(it->second.stamp == stamp)) {
        store.entries.erase(it);
        return nullptr;
    }
    if (damage != nullptr) *damage = it->second.damage;
    return pixels;
}

void RememberDecodedPicture(const std::string& path, const std::shared_ptr<FIBITMAP>& pixels,
                            const std::string& damage) {
    FileStamp stamp;
    if (pixels == nullptr || !StampOf(path, &stamp)) return;
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // Entries whose pictures are all gone are dropped as new ones come.
    std::erase_if(store.entries, [](const auto& item) { return item.second.pixels.expired(); });
    store.entries[path] = {stamp, pixels, damage};
}

std::vector<std::shared_ptr<FIBITMAP>> DecodePicturesInParallel(
    const std::vector<std::string>& paths) {
    // Each path is decoded once. For example, {b, a, b} becomes {a, b}, and the returned vector
    // follows this sorted list, not the caller's order.
    std::vector<std::string> unique(paths);
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    std::vector<std::shared_ptr<FIBITMAP>> decoded(unique.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Failures are reported by the caller's own load of the file; messages stay on this
        // thread, and a damaged file's is filed with its pixels.
        std::string messages;
        KeepEngineMessagesOnThisThread(&messages);
        // The atomic counter gives every index to exactly one thread. A thread stops when the
        // index it claims is past the end.
        for (size_t i = next++; i < unique.size(); i = next++) {
            decoded[i] = FindDecodedPicture(unique[i]);
            // A path already decoded, or one that is not a still picture, is left as it is; movies
            // and unreadable files stay null.
            if (decoded[i] != nullptr || !IsStillPicture(unique[i])) continue;
            FIBITMAP* loaded = nullptr;
            int width = 0, height = 0;
            MovieHandle movie = nullptr;
            double duration = 0.0;
            const char* damage = nullptr;
            // A load that fails, or that turns out to give a movie, is freed and its slot left
            // null.
            if (LoadPictureFile(unique[i].c_str(), &damage, &loaded, &width, &height, 0.0f, &movie,
                                &duration) != Ok ||
                movie != nullptr) {
                FreePictureBitmap(loaded);
                continue;
            }
            decoded[i] = PictureBitmap(BitmapHandle(loaded)).Shared();
            RememberDecodedPicture(unique[i], decoded[i], damage != nullptr ? damage : "");
        }
        KeepEngineMessagesOnThisThread(nullptr);
    };
    // Uses one thread per path, up to the hardware count, and at least one, since
    // hardware_concurrency may answer 0. For example, 3 paths on 8 cores use 3 threads, the
    // calling one among them.
    const size_t threads =
        std::min<size_t>(unique.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // short of memory for another thread: fewer helpers decode the rest
        }
    }
    // The calling thread decodes too, so if no helper could be started every path is still handled
    // here.
    work();
    for (std::thread& helper : helpers) helper.join();
    return decoded;
}

void ForgetDecodedPictures() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.entries.clear();
}
