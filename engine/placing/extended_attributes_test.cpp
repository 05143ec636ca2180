#include "engine/placing/extended_attributes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

using namespace std::string_literals;

namespace {

// An attribute that another program makes longer each time it is asked for its size, so that
// the read that follows finds it larger than the size said: `growths` times, then it stays.
struct GrowingAttribute {
    std::string value;
    int growths = 0;
    ssize_t Get(char* buffer, size_t size) {
        if (size == 0) {
            const auto said = static_cast<ssize_t>(value.size());
            if (growths-- > 0) value += std::string(4096, 'g');
            return said;
        }
        if (size < value.size()) {
            errno = ERANGE;
            return -1;
        }
        std::memcpy(buffer, value.data(), value.size());
        return static_cast<ssize_t>(value.size());
    }
};

// An attribute read whole, however large, also one that grows between the size and the read
// (tried again); one that never stops growing is given up (ERANGE); one larger than the system
// reads, E2BIG, as the system itself answers; one not there, ENODATA.
TEST(ExtendedAttributesTest, AnAttributeIsReadWholeWhateverItsSize) {
    const struct {
        const char* name;
        size_t bytes;
        int growths;
        int result;
    } cases[] = {
        {"empty", 0, 0, 0},
        {"more than 4 KiB", 600 * 8 + 36, 0, 0},
        {"grows twice meanwhile", 100, 2, 0},
        {"never stops growing", 100, 1000, ERANGE},
        {"64 KiB, the most the system reads", size_t{64} << 10, 0, 0},
        {"larger than the system reads", (size_t{64} << 10) + 1, 0, E2BIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GrowingAttribute attribute{std::string(c.bytes, 'a'), c.growths};
        std::string value = "stale";
        const int read = ReadWholeAttribute(
            [&](const char*, char* buffer, size_t size) { return attribute.Get(buffer, size); },
            "system.posix_acl_access", &value);
        EXPECT_EQ(read, c.result);
        EXPECT_EQ(value, c.result == 0 ? attribute.value : std::string());
    }
    const AttributeCall missing = [](const char*, char*, size_t) -> ssize_t {
        errno = ENODATA;
        return -1;
    };
    std::string value;
    EXPECT_EQ(ReadWholeAttribute(missing, "user.none", &value), ENODATA);
}

// Only the user's own attributes are taken, each whole; one whose value cannot be read is named;
// a file system that keeps none has none.
TEST(ExtendedAttributesTest, TheUsersAttributesAreReadAndTheUnreadableNamed) {
    const std::string list = "security.selinux\0user.xdg.tags\0user.secret\0"s;
    const AttributeCall listing = [&](const char*, char* buffer, size_t size) -> ssize_t {
        if (size != 0) std::memcpy(buffer, list.data(), list.size());
        return static_cast<ssize_t>(list.size());
    };
    const AttributeCall get = [](const char* name, char* buffer, size_t size) -> ssize_t {
        if (std::strcmp(name, "user.secret") == 0) {
            errno = EACCES;
            return -1;
        }
        const std::string value = std::string(name) + " value";
        if (size != 0) std::memcpy(buffer, value.data(), value.size());
        return static_cast<ssize_t>(value.size());
    };
    std::vector<NamedAttribute> attributes;
    std::vector<std::string> unread;
    EXPECT_EQ(ReadUserAttributes(listing, get, &attributes, &unread), 0);
    EXPECT_EQ(attributes, (std::vector<NamedAttribute>{{"user.xdg.tags", "user.xdg.tags value"}}));
    EXPECT_EQ(unread, std::vector<std::string>{"user.secret"});
    const AttributeCall none = [](const char*, char*, size_t) -> ssize_t {
        errno = ENOTSUP;
        return -1;
    };
    EXPECT_EQ(ReadUserAttributes(none, get, &attributes, &unread), 0);
    EXPECT_TRUE(attributes.empty());
    EXPECT_TRUE(unread.empty());
}

}  // namespace
