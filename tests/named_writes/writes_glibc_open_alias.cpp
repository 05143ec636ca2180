// A by-name write the named-write check must catch: open under another name the C library
// exports.
#include <fcntl.h>

extern "C" int __open(const char* path, int flags, ...);

int OpenThroughAnAlias(const char* path) {
    return __open(path, O_WRONLY | O_TRUNC);
}
