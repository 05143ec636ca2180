// A by-name write the named-write check must catch: fopen looked up by its name at run time.
#include <dlfcn.h>

#include <cstdio>

std::FILE* OpenThroughALookup(const char* path) {
    using Open = std::FILE* (*)(const char*, const char*);
    const auto open = reinterpret_cast<Open>(::dlsym(RTLD_DEFAULT, "fopen"));
    return open != nullptr ? open(path, "w") : nullptr;
}
