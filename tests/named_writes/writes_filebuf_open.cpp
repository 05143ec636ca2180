// A by-name write the named-write check must catch: std::filebuf::open.
#include <fstream>

bool OpenBufferToWrite(std::filebuf& buffer, const char* path) {
    return buffer.open(path, std::ios::out) != nullptr;
}
