#pragma once

#include <string>

// A file's ACL and its user attributes as independent readers (getfacl, getfattr) show them,
// and setting them (setfacl, setfattr), for the tests of what a save or render keeps.

// getfacl's text for the file, without its name, owner and group; empty where getfacl is
// missing or fails.
std::string AclText(const std::string& path);
// setfacl -m with the entries ("u:nobody:r,g::-,m::r"), on the folder's default ACL when asked;
// false where setfacl is missing or the file system takes no ACLs.
bool SetAcl(const std::string& path, const std::string& entries, bool folderDefault = false);
inline constexpr const char* NoAclReason = "no getfacl and setfacl here, or no ACLs in /tmp";

// getfattr's text of the file's user attributes (user.*, values in hexadecimal); empty where
// getfattr is missing or fails, or the file has none.
std::string AttributeText(const std::string& path);
// setfattr -n name -v value; false where setfattr is missing or the file system refuses.
bool SetAttribute(const std::string& path, const std::string& name, const std::string& value);
inline constexpr const char* NoAttributesReason =
    "no getfattr and setfattr here (attr), or no user attributes in /tmp";
