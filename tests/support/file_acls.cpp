/*
 * Builds getfacl, getfattr, setfacl and setfattr commands with each argument single-quoted and
 * runs them through the shell with error output dropped. The readers return the command's full
 * output only when it exits with status 0, so a missing tool or a refusal reads as empty text. The
 * setters report success as a zero status from system.
 */
#include "tests/support/file_acls.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Each single quote inside becomes '\'' (close, escaped quote, reopen), so it's turns into
// 'it'\''s' and the shell passes it as one word.
std::string Quoted(const std::string& path) {
    std::string quoted = "'";
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command's output where it succeeds, else empty.
std::string Output(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::string();
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    return ::pclose(pipe) == 0 ? text : std::string();
}

}  // namespace

std::string AclText(const std::string& path) {
    return Output("getfacl --omit-header --absolute-names -- " + Quoted(path) + " 2>/dev/null");
}

bool SetAcl(const std::string& path, const std::string& entries, bool folderDefault) {
    const std::string command = std::string("setfacl ") + (folderDefault ? "-d " : "") + "-m " +
                                Quoted(entries) + " -- " + Quoted(path) + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

std::string AttributeText(const std::string& path) {
    return Output("getfattr --dump --encoding=hex --match='^user\\.' --absolute-names -- " +
                  Quoted(path) + " 2>/dev/null");
}

bool SetAttribute(const std::string& path, const std::string& name, const std::string& value) {
    const std::string command = "setfattr -n " + Quoted(name) + " -v " + Quoted(value) + " -- " +
                                Quoted(path) + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}
