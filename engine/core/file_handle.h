#pragma once

#include <cstdio>
#include <memory>

// Closes a C stream; a null pointer is fine.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The one owner of a C stream.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
