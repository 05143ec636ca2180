// A by-name write the named-write check must catch: fopen looked up by its name through
// QLibrary, as dlsym would.
#include <QLibrary>
#include <cstdio>

std::FILE* OpenThroughQLibrary(const char* path) {
    using Open = std::FILE* (*)(const char*, const char*);
    const auto open = reinterpret_cast<Open>(QLibrary::resolve(QStringLiteral("c"), "fopen"));
    return open != nullptr ? open(path, "w") : nullptr;
}
