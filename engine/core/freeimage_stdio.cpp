#include "engine/core/freeimage_stdio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

thread_local int t_shortReads = 0;
thread_local int t_readError = 0;

std::FILE* FileOf(fi_handle handle) {
    return static_cast<std::FILE*>(handle);
}

unsigned DLL_CALLCONV ReadProc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    const size_t read = std::fread(buffer, size, count, FileOf(handle));
    // Readers that do not check the count go on with what the buffer holds: zeros past the
    // file's end, never the bytes it held before (taken as lengths, those crashed a reader,
    // and an image header cut short kept another reading forever).
    if (read < count) {
        if (t_readError == 0 && std::ferror(FileOf(handle))) t_readError = errno;
        ++t_shortReads;
        std::memset(static_cast<char*>(buffer) + read * size, 0, (count - read) * size_t{size});
    }
    return static_cast<unsigned>(read);
}
unsigned DLL_CALLCONV WriteProc(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    return static_cast<unsigned>(std::fwrite(buffer, size, count, FileOf(handle)));
}
int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin) {
    return std::fseek(FileOf(handle), offset, origin);
}
long DLL_CALLCONV TellProc(fi_handle handle) {
    return std::ftell(FileOf(handle));
}

}  // namespace

FreeImageIO StdioFreeImageIO() {
    return FreeImageIO{ReadProc, WriteProc, SeekProc, TellProc};
}

int TakeShortReads() {
    const int reads = t_shortReads;
    t_shortReads = 0;
    return reads;
}

int TakeReadError() {
    const int error = t_readError;
    t_readError = 0;
    return error;
}
