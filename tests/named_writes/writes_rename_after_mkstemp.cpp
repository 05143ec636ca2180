// A by-name write the named-write check must catch: a file made under a name that cannot be
// there yet, then renamed over the name.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

bool PutByRenaming(const char* path, char* pattern) {
    const int made = ::mkstemp(pattern);
    return made >= 0 && ::close(made) == 0 && std::rename(pattern, path) == 0;
}
