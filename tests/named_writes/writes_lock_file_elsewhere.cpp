// A by-name write the named-write check must catch: the reading place's one write-capable open,
// which only the copy's lock in its own runtime folder may use, used for another file.
#include <fcntl.h>

#include "engine/core/open_by_name.h"

int OpenAnyFileToWrite(const char* path) {
    return OpenLockFileAt(AT_FDCWD, path);
}
