#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The file and the system's error behind a failed open, read, save or render, kept beside the
// result code (which stays one of the engine's codes) so that the user can be told which file
// failed and why. A save, a render, the open of a layout or a language file and each picture
// load clear it when they begin; the first failure recorded after that is kept, since what
// fails after it follows from it. Any thread may record.
struct FileFailure {
    std::string path;
    // An errno value, NotRegularFileError or ForeignLinkError (regular_file.h), one of the two
    // below, or 0 when the system gave none.
    int error = 0;
    // For ForeignLinkError the user id that owns the link (path); else -1.
    int64_t linkOwner = -1;
};

// The reasons of a write's failure that no errno names: every name its new file could take
// beside the target was already taken (another program or user made files under the names
// this program uses there); the new file's name named another file, or nothing, when it was to
// take the target's place (another program or user replaced, moved or removed it).
// (-1 and -2 are regular_file.h's.)
constexpr int TemporaryNamesTakenError = -3;
constexpr int NewFileSwappedError = -4;

void ClearFileFailure();
void RecordFileFailure(std::string_view path, int error) noexcept;
// Records a link that another user owns, refused on the way to an output: ForeignLinkError.
void RecordForeignLinkFailure(std::string_view link, int64_t owner) noexcept;
// Records the failure and answers its result code, for a reader's return.
int FileFailed(int code, std::string_view path, int error) noexcept;
FileFailure LastFileFailure();
// A failure recorded under `from` (a library's name for a file that takes another's place)
// is told under `to` instead.
void RenameFileFailure(const std::string& from, const std::string& to);
