// A by-name write the named-write check must catch: fopen with a mode chosen at run time.
#include <cstdio>

std::FILE* OpenStreamInAChosenMode(const char* path, bool append) {
    return std::fopen(path, append ? "a" : "rb");
}
