#include "tests/support/file_acls.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string Quoted(const std::string& path) {
    std::string quoted = "'";
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string AclText(const std::string& path) {
    const std::string command =
        "getfacl --omit-header --absolute-names -- " + Quoted(path) + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::string();
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    return ::pclose(pipe) == 0 ? text : std::string();
}

bool SetAcl(const std::string& path, const std::string& entries, bool folderDefault) {
    const std::string command = std::string("setfacl ") + (folderDefault ? "-d " : "") + "-m " +
                                Quoted(entries) + " -- " + Quoted(path) + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}
