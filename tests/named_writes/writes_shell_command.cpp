// A by-name write the named-write check must catch: a shell told to write the name.
#include <cstdlib>
#include <string>

int PutThroughAShell(const std::string& path) {
    return std::system(("date > '" + path + "'").c_str());
}
