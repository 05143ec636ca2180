// A by-name write the named-write check must catch: link, which makes a name for a file.
#include <unistd.h>

bool PutByLink(const char* made, const char* path) {
    return ::link(made, path) == 0;
}
