#include "engine/placing/placed_read_back.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "engine/core/file_failure.h"
#include "engine/core/regular_file.h"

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
