#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A file's extended attributes read whole, whatever their size (an ACL of hundreds of entries, a
// long list of tags): the size is asked first, and the read tried again should the attribute
// have grown meanwhile.

// A call of the system's for one file: getxattr's or fgetxattr's for an attribute's name, or
// listxattr's (the name unused), with its buffer and size (0: only the size wanted).
using AttributeCall = std::function<ssize_t(const char* name, char* buffer, size_t size)>;

// The attribute's value, whole: 0; ENODATA where the file has none; else the system's error
// (ENOTSUP: the file system keeps no such attributes; ERANGE: it kept growing; E2BIG: larger
// than the 64 KiB the system reads at most).
int ReadWholeAttribute(const AttributeCall& get, const char* name, std::string* value);

// The names of the file's attributes: 0, or the system's error (ENOTSUP where it keeps none;
// E2BIG where they come to more than the 64 KiB that Linux lists at most, whatever the buffer,
// which a tmpfs or XFS file may hold).
int ListAttributeNames(const AttributeCall& list, std::vector<std::string>* names);

// The system's calls for a file reached by a path, links followed (getxattr, listxattr): also
// for a descriptor opened with O_PATH, by the name /proc gives it.
AttributeCall GetAttributeByPath(const std::string& path);
AttributeCall ListAttributesByPath(const std::string& path);
// And for an open descriptor (fgetxattr, flistxattr).
AttributeCall GetAttributeOf(int fd);
AttributeCall ListAttributesOf(int fd);

// One attribute of a file: its full name ("user.xdg.tags") and value.
struct NamedAttribute {
    std::string name;
    std::string value;
    bool operator==(const NamedAttribute&) const = default;
};

// The file's attributes in the user's own namespace (user.*), which file managers keep tags,
// comments and where a file came from in (none where the file system keeps none), and the names
// of those whose values could not be read (a file the user may not read): 0, or the system's
// error where not even their names could be (ListAttributeNames).
int ReadUserAttributes(const AttributeCall& list, const AttributeCall& get,
                       std::vector<NamedAttribute>* attributes, std::vector<std::string>* unread);
