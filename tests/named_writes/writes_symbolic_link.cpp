// A by-name write the named-write check must catch: symlink, which makes a name that leads
// elsewhere.
#include <unistd.h>

bool PointByLink(const char* target, const char* path) {
    return ::symlink(target, path) == 0;
}
