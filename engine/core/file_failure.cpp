#include "engine/core/file_failure.h"

#include <mutex>
#include <new>

#include "engine/core/regular_file.h"

namespace {

struct FailureRecord {
    std::mutex lock;
    FileFailure failure;
    bool recorded = false;
};

FailureRecord& Record() {
    static FailureRecord record;
    return record;
}

// Keeps the first failure since the last clear.
void Keep(std::string_view path, int error, int64_t linkOwner, int line) noexcept {
    FailureRecord& record = Record();
    const std::lock_guard<std::mutex> guard(record.lock);
    if (record.recorded) return;
    record.recorded = true;
    record.failure.error = error;
    record.failure.linkOwner = linkOwner;
    record.failure.line = line;
    // Called from inside stream callbacks, which nothing may leave by an exception: without
    // memory for the name, the cause is still told.
    try {
        record.failure.path = path;
    } catch (const std::bad_alloc&) {
        record.failure.path.clear();
    }
}

}  // namespace

void ClearFileFailure() {
    FailureRecord& record = Record();
    const std::lock_guard<std::mutex> guard(record.lock);
    record.failure = FileFailure();
    record.recorded = false;
}

void RecordFileFailure(std::string_view path, int error, int line) noexcept {
    Keep(path, error, -1, line);
}

void RecordForeignLinkFailure(std::string_view link, int64_t owner) noexcept {
    Keep(link, ForeignLinkError, owner, 0);
}

int FileFailed(int code, std::string_view path, int error, int line) noexcept {
    RecordFileFailure(path, error, line);
    return code;
}

FileFailure LastFileFailure() {
    FailureRecord& record = Record();
    const std::lock_guard<std::mutex> guard(record.lock);
    return record.failure;
}

void RenameFileFailure(const std::string& from, const std::string& to) {
    FailureRecord& record = Record();
    const std::lock_guard<std::mutex> guard(record.lock);
    if (record.recorded && record.failure.path == from) record.failure.path = to;
}
