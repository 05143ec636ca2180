// A by-name write the named-write check must catch: fopen under another name.
#include <cstdio>

#define OPEN_STREAM std::fopen

std::FILE* OpenStreamBehindAMacro(const char* path) {
    return OPEN_STREAM(path, "w");
}
