// A by-name write the named-write check must catch: symlinkat, which makes a name that leads
// elsewhere.
#include <unistd.h>

bool PointByLinkAt(const char* target, int folder, const char* name) {
    return ::symlinkat(target, folder, name) == 0;
}
