#include "engine/placing/placed_read_back.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/core/regular_file.h"
#include "engine/placing/output_path_check.h"

namespace {

std::atomic<CompletionCall> g_readBackCall{nullptr};

}  // namespace

void SetReadBackCallForTests(CompletionCall call) {
    g_readBackCall = call;
}

int ReadBackPlacedFile(const std::string& path, const std::optional<ContentDigest>& written,
                       int64_t size, const FileWorkProgress& progress) {
    if (const CompletionCall call = g_readBackCall) call(path);
    int error = 0;
    const FilePtr file = OpenRegularFileForReading(path.c_str(), &error);
    if (!file) return error;
    const std::optional<ContentDigest> now =
        ReadFileDigest(::fileno(file.get()), &error, size, progress);
    if (!now) return error;
    if (!written) return EIO;
    return *now == *written ? 0 : BytesChangedInPlaceError;
}

int FailedReadBackError(const std::string& path, int error, dev_t folderDevice, ino_t folderInode) {
    if (error == 0 || error == ECANCELED || folderInode == 0) return error;
    // Walked by its name, as the read-back reached it: a view that dropped fails the walk too,
    // and is told as it is.
    OutputTarget now;
    if (CheckOutputFolder(FolderPart(path), &now) != Ok)
        return now.error == ENOENT || now.error == ENOTDIR || now.error == ForeignLinkError
                   ? PlacedFolderSwappedError
                   : error;
    // A folder missing on the way is walked as unknown (0).
    const bool same = now.folderDevice == folderDevice && now.folderInode == folderInode;
    return same ? error : PlacedFolderSwappedError;
}
