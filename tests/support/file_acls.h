#pragma once

#include <string>

// A file's ACL as an independent reader (getfacl) shows it, and setting one (setfacl), for the
// tests of what a save or render keeps.

// getfacl's text for the file, without its name, owner and group; empty where getfacl is
// missing or fails.
std::string AclText(const std::string& path);
// setfacl -m with the entries ("u:nobody:r,g::-,m::r"), on the folder's default ACL when asked;
// false where setfacl is missing or the file system takes no ACLs.
bool SetAcl(const std::string& path, const std::string& entries, bool folderDefault = false);
inline constexpr const char* NoAclReason = "no getfacl and setfacl here, or no ACLs in /tmp";
