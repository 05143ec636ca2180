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

// Whether `now` lets in anyone but the user whom `before` kept out.
struct LetInCase {
    const char* name;
    FileAccess now;
    FileAccess before;
    bool more;
};

void ExpectJudged(const std::vector<LetInCase>& cases) {
    for (const LetInCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LetsInMore(c.now, c.before, Self), c.more);
        // Neither lets in more than itself.
        EXPECT_FALSE(LetsInMore(c.now, c.now, Self));
        EXPECT_FALSE(LetsInMore(c.before, c.before, Self));
    }
}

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

// Linux looks at an ACL only where its mask grants something (the group's bits are not all
// clear): with an empty mask the bits alone decide, so a user it names has everyone's rights.
TEST(FileAccessTest, AnAclWithAnEmptyMaskLeavesTheBitsToDecide) {
    const FileAccess access = AccessOf(0604, Self, 4,
                                       StoredAcl({{AclUserObj, 6, 0},
                                                  {AclUser, 0, Daemon},
                                                  {AclGroupObj, 4, 0},
                                                  {AclGroup, 6, 20},
                                                  {AclMask, 0, 0},
                                                  {AclOther, 4, 0}}));
    EXPECT_EQ(access, AccessOf(0604, Self, 4, ""));
}

// Only someone other than the user who may read or write now, and could not before, counts.
TEST(FileAccessTest, OnlySomeoneLetInAnewCounts) {
    const std::string namedReader = StoredAcl({{AclUserObj, 6, 0},
                                               {AclUser, 4, Daemon},
                                               {AclGroupObj, 0, 0},
                                               {AclMask, 4, 0},
                                               {AclOther, 0, 0}});
    ExpectJudged({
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
    });
}

// An ACL's entry that keeps someone out whom the group or everyone's rights let in counts as much
// as one that lets someone in: a file without it lets them in. Who is in which group the file
// cannot tell, so a user it names may be in any.
TEST(FileAccessTest, WhomTheAgreedFileKeptOutCounts) {
    const auto acl = [](uint16_t tag, uint16_t rights, uint32_t id, uint16_t group,
                        uint16_t other) {
        std::vector<AclEntry> entries = {{AclUserObj, 6, 0},
                                         {tag, rights, id},
                                         {AclGroupObj, group, 0},
                                         {AclMask, static_cast<uint16_t>(group | rights), 0},
                                         {AclOther, other, 0}};
        return StoredAcl(entries);
    };
    const FileAccess everyoneReads = AccessOf(0644, Self, 4, "");
    const FileAccess groupReads = AccessOf(0640, Self, 4, "");
    // The file's group reads (group::r--) and writes through a second entry for the same group.
    const FileAccess twoEntries = AccessOf(0660, Self, 4,
                                           StoredAcl({{AclUserObj, 6, 0},
                                                      {AclGroupObj, 4, 0},
                                                      {AclGroup, 2, 4},
                                                      {AclMask, 6, 0},
                                                      {AclOther, 0, 0}}));
    ExpectJudged({
        {"a user kept out where everyone reads", everyoneReads,
         AccessOf(0644, Self, 4, acl(AclUser, 0, Daemon, 4, 4)), true},
        {"a user kept out where the group reads, who may be in it", groupReads,
         AccessOf(0640, Self, 4, acl(AclUser, 0, Daemon, 4, 0)), true},
        {"a user kept out, still kept out", AccessOf(0644, Self, 4, acl(AclUser, 0, Daemon, 4, 4)),
         AccessOf(0644, Self, 4, acl(AclUser, 0, Daemon, 4, 4)), false},
        {"a user kept out where no one else reads", AccessOf(0600, Self, 4, ""),
         AccessOf(0600, Self, 4, acl(AclUser, 0, Daemon, 0, 0)), false},
        {"a group kept out where everyone reads", everyoneReads,
         AccessOf(0644, Self, 4, acl(AclGroup, 0, 20, 4, 4)), true},
        {"a group kept out where only the file's group reads", groupReads,
         AccessOf(0640, Self, 4, acl(AclGroup, 0, 20, 4, 0)), false},
        {"the file's group kept out where everyone reads, now another group",
         AccessOf(0644, Self, 100, ""), AccessOf(0604, Self, 4, ""), true},
        {"the file's group kept out by the mask", groupReads,
         AccessOf(0600, Self, 4,
                  StoredAcl({{AclUserObj, 6, 0},
                             {AclUser, 4, Daemon},
                             {AclGroupObj, 4, 0},
                             {AclMask, 0, 0},
                             {AclOther, 0, 0}})),
         true},
        {"a user kept from writing where the group writes",
         AccessOf(0664, Self, 4, acl(AclUser, 4, Daemon, 6, 4)),
         AccessOf(0664, Self, 4, acl(AclUser, 4, Daemon, 6, 4)), false},
        {"a user kept from writing where the group writes, lost", AccessOf(0664, Self, 4, ""),
         AccessOf(0664, Self, 4, acl(AclUser, 4, Daemon, 6, 4)), true},
        {"reading and writing at once, from one entry now", AccessOf(0660, Self, 4, ""), twoEntries,
         true},
        {"the user kept out", AccessOf(0640, 5, 4, ""),
         AccessOf(0640, 5, 4, acl(AclUser, 0, Self, 4, 0)), false},
        // The system ignores an ACL whose mask is empty: the user it names reads as everyone does.
        {"a user named with an empty mask, who reads as everyone", AccessOf(0604, Self, 4, ""),
         AccessOf(0604, Self, 4, acl(AclUser, 0, Daemon, 0, 4)), false},
        {"a user kept out, then named with an empty mask",
         AccessOf(0604, Self, 4, acl(AclUser, 0, Daemon, 0, 4)),
         AccessOf(0644, Self, 4, acl(AclUser, 0, Daemon, 4, 4)), true},
    });
}

// A file given no ACL (0640, the user's and their group's) in place of one whose ACL named users
// and groups: each is told only the rights they no longer have, judged as the system judges them.
TEST(FileAccessTest, OnlyThoseWhoLostRightsAreNoted) {
    constexpr uid_t InGroup = 2001;
    constexpr uid_t Outside = 2002;
    constexpr gid_t OwnGroup = 3000;
    constexpr gid_t OtherGroup = 3001;
    const auto isMember = [](uid_t user, gid_t group) {
        return user == InGroup && group == OwnGroup;
    };
    struct Case {
        const char* name;
        mode_t mode;
        std::vector<NamedRights> users;
        std::vector<NamedRights> groups;
        std::vector<NamedRights> lostUsers;
        std::vector<NamedRights> lostGroups;
    };
    const Case cases[] = {
        {"a member keeps what the group reads", 0640, {{InGroup, ReadRight}}, {}, {}, {}},
        {"a member loses what the group may not do",
         0640,
         {{InGroup, ReadRight | WriteRight}},
         {},
         {{InGroup, WriteRight}},
         {}},
        {"one outside the group loses it",
         0640,
         {{Outside, ReadRight}},
         {},
         {{Outside, ReadRight}},
         {}},
        {"one outside the group keeps what everyone reads",
         0644,
         {{Outside, ReadRight}},
         {},
         {},
         {}},
        {"the owner keeps their own", 0640, {{Self, ReadRight}}, {}, {}, {}},
        {"a member is judged by the group, not by everyone",
         0604,
         {{InGroup, ReadRight}},
         {},
         {{InGroup, ReadRight}},
         {}},
        {"the file's group keeps its rights", 0640, {}, {{OwnGroup, ReadRight}}, {}, {}},
        {"another group loses them",
         0640,
         {},
         {{OtherGroup, ReadRight}},
         {},
         {{OtherGroup, ReadRight}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileAccess before = AccessOf(0660, Self, OwnGroup, std::string());
        before.users = c.users;
        before.groups = c.groups;
        std::vector<NamedRights> lostUsers;
        std::vector<NamedRights> lostGroups;
        NoteLostNamedAccess(before, AccessOf(c.mode, Self, OwnGroup, std::string()), isMember,
                            &lostUsers, &lostGroups);
        EXPECT_EQ(lostUsers, c.lostUsers);
        EXPECT_EQ(lostGroups, c.lostGroups);
    }
}

TEST(FileAccessTest, AUsersGroupsAreTheirOwnAndThoseTheDatabaseListsThemIn) {
    EXPECT_TRUE(IsUserInGroup(0, 0));
    EXPECT_FALSE(IsUserInGroup(4000123, 0)) << "a user the system does not know is in no group";
}
}  // namespace
