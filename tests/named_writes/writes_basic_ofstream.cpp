// A by-name write the named-write check must catch: std::basic_ofstream<char> spelt out.
#include <fstream>

void PutTextByName(const char* path) {
    std::basic_ofstream<char> out(path);
    out << "text";
}
