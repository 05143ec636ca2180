// A by-name write the named-write check must catch: open flags that write, held in a variable.
#include <fcntl.h>

int OpenWithFlagsOfTheCaller(const char* path, bool append) {
    int flags = O_RDONLY;
    if (append) flags = O_WRONLY | O_APPEND;
    return ::open(path, flags);
}
