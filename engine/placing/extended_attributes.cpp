#include "engine/placing/extended_attributes.h"

#include <linux/limits.h>
#include <sys/xattr.h>

#include <cerrno>
#include <string_view>

namespace {

// An attribute that grows between the size and the read this often is given up (ERANGE).
constexpr int MaxReadAttempts = 8;
// The system reads no value, and no list of names, larger than this, whatever size it gives them
// (E2BIG): a share that says more is not believed into an allocation of that size.
constexpr size_t MostReadBytes = XATTR_SIZE_MAX;
static_assert(XATTR_LIST_MAX == XATTR_SIZE_MAX);
constexpr std::string_view UserNamespace = "user.";

bool KeepsNoAttributes(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

int ReadWholeAttribute(const AttributeCall& get, const char* name, std::string* value) {
    value->clear();
    for (int attempt = 0; attempt < MaxReadAttempts; ++attempt) {
        const ssize_t size = get(name, nullptr, 0);
        if (size < 0) return errno;
        if (static_cast<size_t>(size) > MostReadBytes) {
            value->clear();
            return E2BIG;
        }
        // One byte more than asked tells a value that grew to just that size from one that fits.
        value->resize(static_cast<size_t>(size) + 1);
        const ssize_t got = get(name, value->data(), value->size());
        if (got >= 0 && static_cast<size_t>(got) <= static_cast<size_t>(size)) {
            value->resize(static_cast<size_t>(got));
            return 0;
        }
        if (got < 0 && errno != ERANGE) {
            const int error = errno;
            value->clear();
            return error;
        }
    }
    value->clear();
    return ERANGE;
}

int ListAttributeNames(const AttributeCall& list, std::vector<std::string>* names) {
    names->clear();
    std::string text;
    const int read = ReadWholeAttribute(list, nullptr, &text);
    if (read != 0) return read;
    // Each name ends with a zero byte.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\0', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) names->emplace_back(text, start, end - start);
        start = end + 1;
    }
    return 0;
}

AttributeCall GetAttributeByPath(const std::string& path) {
    return [path](const char* name, char* buffer, size_t size) {
        return ::getxattr(path.c_str(), name, buffer, size);
    };
}

AttributeCall ListAttributesByPath(const std::string& path) {
    return [path](const char*, char* buffer, size_t size) {
        return ::listxattr(path.c_str(), buffer, size);
    };
}

AttributeCall GetAttributeOf(int fd) {
    return [fd](const char* name, char* buffer, size_t size) {
        return ::fgetxattr(fd, name, buffer, size);
    };
}

AttributeCall ListAttributesOf(int fd) {
    return [fd](const char*, char* buffer, size_t size) { return ::flistxattr(fd, buffer, size); };
}

int ReadUserAttributes(const AttributeCall& list, const AttributeCall& get,
                       std::vector<NamedAttribute>* attributes, std::vector<std::string>* unread) {
    attributes->clear();
    unread->clear();
    std::vector<std::string> names;
    if (const int listed = ListAttributeNames(list, &names); listed != 0)
        return KeepsNoAttributes(listed) ? 0 : listed;
    for (std::string& name : names) {
        if (!name.starts_with(UserNamespace)) continue;
        std::string value;
        const int read = ReadWholeAttribute(get, name.c_str(), &value);
        // Removed since the list was read.
        if (read == ENODATA) continue;
        if (read != 0)
            unread->push_back(std::move(name));
        else
            attributes->push_back({std::move(name), std::move(value)});
    }
    return 0;
}
