#pragma once

#include <string>

// The file and the system's error behind a failed save or render, kept beside the result code
// (which stays one of the engine's codes) so that the user can be told which file failed and
// why. A save or a render clears it when it begins; the first failure recorded after that is
// kept, since what fails after it follows from it. Any thread may record.
struct FileFailure {
    std::string path;
    int error = 0;  // an errno value; 0 when the system gave none
};

void ClearFileFailure();
void RecordFileFailure(const std::string& path, int error) noexcept;
FileFailure LastFileFailure();
// A failure recorded under `from` (a library's name for a file that takes another's place)
// is told under `to` instead.
void RenameFileFailure(const std::string& from, const std::string& to);
