#include "engine/placing/file_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/placing/stored_acl.h"

namespace {

// An ACL in the system's stored form.
std::string StoredAcl(const std::vector<AclEntry>& entries) {
    std::string acl = {2, 0, 0, 0};
    for (const AclEntry& entry : entries) {
        for (int i = 0; i < 2; ++i) acl += static_cast<char>((entry.tag >> (8 * i)) & 0xff);
        for (int i = 0; i < 2; ++i) acl += static_cast<char>((entry.rights >> (8 * i)) & 0xff);
        for (int i = 0; i < 4; ++i) acl += static_cast<char>((entry.id >> (8 * i)) & 0xff);
    }
    return acl;
}

constexpr uid_t Self = 1000;
constexpr uint32_t Daemon = 1;

// Users and groups an ACL names have their rights within its mask, and so has the file's group.
TEST(FileAccessTest, AnAclsEntriesAreTakenWithinItsMask) {
    const FileAccess access = AccessOf(0640, Self, 4,
                                       StoredAcl({{AclUserObj, 6, 0},
                                                  {AclUser, 6, Daemon},
                                                  {AclGroupObj, 0, 0},
                                                  {AclGroup, 7, 20},
                                                  {AclMask, 4, 0},
                                                  {AclOther, 0, 0}}));
    EXPECT_EQ(access.ownerRights, 6u);
    EXPECT_EQ(access.groupRights, 0u);
    EXPECT_EQ(access.otherRights, 0u);
    EXPECT_EQ(access.users, (std::vector<NamedRights>{{Daemon, ReadRight}}));
    EXPECT_EQ(access.groups, (std::vector<NamedRights>{{20, ReadRight}}));
}

// Only someone other than the user who may read or write now, and could not before, counts.
TEST(FileAccessTest, OnlySomeoneLetInAnewCounts) {
    const std::string namedReader = StoredAcl({{AclUserObj, 6, 0},
                                               {AclUser, 4, Daemon},
                                               {AclGroupObj, 0, 0},
                                               {AclMask, 4, 0},
                                               {AclOther, 0, 0}});
    const struct {
        const char* name;
        FileAccess now;
        FileAccess before;
        bool more;
    } cases[] = {
        {"the same", AccessOf(0640, Self, 4, ""), AccessOf(0640, Self, 4, ""), false},
        {"another group, with what everyone has", AccessOf(0644, Self, 100, ""),
         AccessOf(0644, Self, 0, ""), false},
        {"another group, with nothing", AccessOf(0600, Self, 100, ""), AccessOf(0640, Self, 0, ""),
         false},
        {"everyone may write", AccessOf(0666, Self, 4, ""), AccessOf(0644, Self, 4, ""), true},
        {"a volume's bits over a private file", AccessOf(0777, Self, 0, ""),
         AccessOf(0600, Self, 0, ""), true},
        {"a volume's bits over a file that had them", AccessOf(0755, 0, 0, ""),
         AccessOf(0755, 0, 0, ""), false},
        {"the group may write", AccessOf(0664, Self, 4, ""), AccessOf(0644, Self, 4, ""), true},
        {"a reader named anew", AccessOf(0640, Self, 4, namedReader), AccessOf(0600, Self, 4, ""),
         true},
        {"a named reader kept", AccessOf(0640, Self, 4, namedReader),
         AccessOf(0640, Self, 4, namedReader), false},
        {"another owner", AccessOf(0600, 5, 4, ""), AccessOf(0600, Self, 4, ""), true},
        {"the user's own, no one else's", AccessOf(0700, Self, 4, ""), AccessOf(0400, Self, 4, ""),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LetsInMore(c.now, c.before, Self), c.more);
    }
}

}  // namespace
