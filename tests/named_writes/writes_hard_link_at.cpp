// A by-name write the named-write check must catch: linkat, which makes a name for a file.
#include <fcntl.h>
#include <unistd.h>

bool PutByLinkAt(int folder, const char* made, const char* name) {
    return ::linkat(folder, made, folder, name, 0) == 0;
}
