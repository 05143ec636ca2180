#include "ui/text/permission_shortfall_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ui/bridge/fake_engine_api.h"

namespace {

// Ids no user or group of this machine has, so that each is shown as its number.
constexpr uid_t Reader = 4000123;
constexpr gid_t LostGroup = 4000200;
constexpr gid_t UsersGroup = 4000300;
constexpr uid_t Stranger = 4000400;

// A file recorded with one reason, and who may do what with it.
PermissionShortfall File(const std::string& path, ShortfallReason reason, FileAccess access) {
    PermissionShortfall file;
    file.path = path;
    file.lacking.Add(reason);
    file.access = std::move(access);
    return file;
}

FileAccess Access(uid_t owner, gid_t group, unsigned ownerRights, unsigned groupRights,
                  unsigned otherRights) {
    FileAccess access;
    access.owner = owner;
    access.group = group;
    access.ownerRights = ownerRights;
    access.groupRights = groupRights;
    access.otherRights = otherRights;
    return access;
}

// Each text of the warning stands for itself, so that the test reads what is said and in what
// order, whatever the words.
class PermissionShortfallTextTest : public ::testing::Test {
protected:
    PermissionShortfallTextTest() : m_scope(m_engine) {
        m_engine.texts = {
            {"WARN_PERMISSIONS1", "[files]"},
            {"WARN_PERMISSIONS1_ONE", "[file]"},
            {"WARN_PERMISSIONS_WHY_GONE", " {gone}"},
            {"WARN_PERMISSIONS_WHY_OWNER", " {not given to %1}"},
            {"WARN_PERMISSIONS_WHY_GROUP", " {not a member of %1}"},
            {"WARN_PERMISSIONS_WHY_GROUP_REFUSED", " {group %1 refused}"},
            {"WARN_PERMISSIONS_WHY_ACL_UNREAD", " {ACL unread}"},
            {"WARN_PERMISSIONS_WHY_ACL", " {ACL refused}"},
            {"WARN_PERMISSIONS_WHY_BY_NAME", " {not given by name}"},
            {"WARN_PERMISSIONS_WHY_BY_NAME_LOST", " {their ACL entries not given by name}"},
            {"WARN_PERMISSIONS_LOST_READ", " {%1 can no longer read}"},
            {"WARN_PERMISSIONS_LOST_CHANGE", " {%1 can no longer change}"},
            {"WARN_PERMISSIONS_LOST_RUN", " {%1 can no longer run}"},
            {"WARN_PERMISSIONS_LOST_READ_CHANGE", " {%1 can no longer read or change}"},
            {"WARN_PERMISSIONS_LOST_READ_RUN", " {%1 can no longer read or run}"},
            {"WARN_PERMISSIONS_LOST_CHANGE_RUN", " {%1 can no longer change or run}"},
            {"WARN_PERMISSIONS_LOST_ALL", " {%1 can no longer read, change or run}"},
            {"WARN_PERMISSIONS_LOST_MORE", " {%1 more can no longer do all}"},
            {"WARN_PERMISSIONS_WHY_BITS", " {bits refused}"},
            {"WARN_PERMISSIONS_WHY_FIXED", " {fixed}"},
            {"WARN_PERMISSIONS_WHY_ATTRIBUTE", " {attribute %1}"},
            {"WARN_PERMISSIONS_WHY_ATTRIBUTES", " {attributes %1}"},
            {"WARN_PERMISSIONS_WHY_ATTRIBUTES_UNLISTED", " {attributes unlisted: %1}"},
            {"WARN_PERMISSIONS_WHY_COPY", " {no copy: %1}"},
            {"WARN_PERMISSIONS_READERS", " read by %1"},
            {"WARN_PERMISSIONS_EVERYONE", " read by everyone"},
            {"WARN_PERMISSIONS_EVERYONE_BUT", " read by everyone but %1"},
            {"WARN_PERMISSIONS_NOONE", " read by no one"},
            {"WARN_PERMISSIONS_WRITERS", " changed by %1"},
            {"WARN_PERMISSIONS_EVERYONE_WRITES", " changed by everyone"},
            {"WARN_PERMISSIONS_EVERYONE_BUT_WRITES", " changed by everyone but %1"},
            {"WARN_PERMISSIONS_YOU", "you"},
            {"WARN_PERMISSIONS_MEMBERS", "group %1"},
            {"WARN_PERMISSIONS_COMMA", ", "},
            {"WARN_PERMISSIONS_AND", " and "},
            {"WARN_PERMISSIONS_MORE", " +%1"},
            {"WARN_PERMISSIONS_MORE_USERS", "%1 users"},
            {"WARN_PERMISSIONS_MORE_GROUPS", "%1 groups"},
            {"WARN_PERMISSIONS_MORE_USERS_GROUPS", "%1 users and groups"},
            {"WARN_PERMISSIONS_MORE_ATTRIBUTES", "%1 more"},
            {"WARN_PERMISSIONS2", " [end]"},
            {"WARN_PERMISSIONS2_ONE", " [end of one]"},
        };
    }
    FakeEngineApi m_engine;
    ScopedEngineApi m_scope;
};

// A plain user's render over their own picture of a group they are not in, which its ACL lets one
// more user read, and whose one tag the file system would not keep: the warning gives the group
// rule, not a refusal, and every reader (the group, which has no rights now, is not one), of one
// file and one attribute in the singular.
TEST_F(PermissionShortfallTextTest, TheRealReasonAndEveryReaderAreSaid) {
    FileAccess access = Access(::geteuid(), UsersGroup, 6, 0, 0);
    access.users = {{Reader, 4}};
    PermissionShortfall file = File("/tmp/out.gif", ShortfallReason::GroupNotMember, access);
    file.lacking.group = LostGroup;
    file.lacking.Add(ShortfallReason::AttributesLost);
    file.lacking.attributes = {"user.xdg.tags"};
    m_engine.shortfalls = {file};
    EXPECT_EQ(PermissionShortfallText(),
              "[file]/tmp/out.gif {not a member of 4000200} {attribute user.xdg.tags} read by you "
              "and 4000123 [end of one]");
}

// Each reason is said as it is, each reader and writer named, several files in the plural, five
// at most, and the rest counted.
TEST_F(PermissionShortfallTextTest, EachFileSaysWhyAndWhoMayReadAndChangeIt) {
    const uid_t self = ::geteuid();
    FileAccess named = Access(Stranger, UsersGroup, 6, 4, 0);
    named.groups = {{LostGroup, 6}};
    PermissionShortfall owner = File("/tmp/a", ShortfallReason::OwnerRefused, named);
    owner.lacking.owner = Reader;
    PermissionShortfall attributes =
        File("/tmp/e", ShortfallReason::AttributesLost, Access(self, UsersGroup, 0, 0, 0));
    attributes.lacking.attributes = {"user.xdg.tags", "user.xdg.origin.url", "user.note"};
    m_engine.shortfalls = {
        owner,
        File("/tmp/b", ShortfallReason::BitsRefused, Access(self, UsersGroup, 6, 6, 4)),
        File("/tmp/c", ShortfallReason::FixedByFileSystem, Access(Stranger, UsersGroup, 7, 7, 7)),
        File("/tmp/d", ShortfallReason::AgreedFileGone, Access(self, UsersGroup, 6, 0, 0)),
        attributes,
        File("/tmp/f", ShortfallReason::AclRefused, Access(self, UsersGroup, 6, 0, 0)),
        File("/tmp/g", ShortfallReason::AclRefused, Access(self, UsersGroup, 6, 0, 0)),
    };
    EXPECT_EQ(PermissionShortfallText(),
              "[files]/tmp/a {not given to 4000123} read by 4000400, group 4000300 and group "
              "4000200 changed by 4000400 and group 4000200\n\n"
              "/tmp/b {bits refused} read by everyone changed by you and group 4000300\n\n"
              "/tmp/c {fixed} read by everyone changed by everyone\n\n"
              "/tmp/d {gone} read by you\n\n"
              "/tmp/e {attributes user.xdg.tags, user.xdg.origin.url and user.note} read by "
              "no one +2 [end]");
}

// A file made where no call could give it more than it was made with says so, before the
// attributes it could not be given.
TEST_F(PermissionShortfallTextTest, AFileGivenNothingByItsNameSaysWhy) {
    PermissionShortfall file = File("/tmp/v.gif", ShortfallReason::NotGivenByName,
                                    Access(::geteuid(), UsersGroup, 6, 0, 0));
    file.lacking.Add(ShortfallReason::AttributesLost);
    file.lacking.attributes = {"user.xdg.tags"};
    m_engine.shortfalls = {file};
    EXPECT_EQ(PermissionShortfallText(),
              "[file]/tmp/v.gif {not given by name} {attribute user.xdg.tags} read by you [end of "
              "one]");
}

// A render over the user's own file, whose ACL let users and groups in, where no call could give
// the new file that ACL: the warning says, one line each, what each of them can no longer do
// (only what they lost: a group that may still read it is told only that it can no longer change
// it), then why; past six, how many more lost something.
TEST_F(PermissionShortfallTextTest, AFileGivenNoAclByItsNameSaysWhatEachCanNoLongerDo) {
    const auto users = [](int count) {
        std::vector<NamedRights> named;
        for (int i = 0; i < count; ++i) named.push_back({Reader + static_cast<uid_t>(i), 4});
        return named;
    };
    const struct {
        const char* name;
        std::vector<NamedRights> users;
        std::vector<NamedRights> groups;
        QString said;
    } cases[] = {
        {"a reader and a group that changed it",
         {{Reader, ReadRight}},
         {{LostGroup, WriteRight}},
         " {4000123 can no longer read} {group 4000200 can no longer change}"},
        {"each right and each two of them",
         {{Reader, ReadRight | WriteRight}, {Stranger, 1}, {::geteuid(), 7}},
         {{LostGroup, ReadRight | 1}, {LostGroup + 1, WriteRight | 1}},
         " {4000123 can no longer read or change} {4000400 can no longer run} {you can no longer "
         "read, change or run} {group 4000200 can no longer read or run} {group 4000201 can no "
         "longer change or run}"},
        {"six, all told",
         users(6),
         {},
         " {4000123 can no longer read} {4000124 can no longer read} {4000125 can no longer "
         "read} {4000126 can no longer read} {4000127 can no longer read} {4000128 can no longer "
         "read}"},
        {"past six, the rest counted",
         users(300),
         {{LostGroup, ReadRight}},
         " {4000123 can no longer read} {4000124 can no longer read} {4000125 can no longer "
         "read} {4000126 can no longer read} {4000127 can no longer read} {296 users and groups "
         "more can no longer do all}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PermissionShortfall file = File("/tmp/v.gif", ShortfallReason::NotGivenByName,
                                        Access(::geteuid(), UsersGroup, 6, 4, 0));
        file.lacking.lostUsers = c.users;
        file.lacking.lostGroups = c.groups;
        m_engine.shortfalls = {file};
        EXPECT_EQ(PermissionShortfallText(), "[file]/tmp/v.gif" + c.said +
                                                 " {their ACL entries not given by name} read by "
                                                 "you and group 4000300 [end of one]");
    }
}

// A file that everyone may read but its group (0604: a copy a share would not give the group's
// bits), and change but its group and a user its ACL names: those are left out of "everyone",
// whose own entries count for them in place of everyone's.
TEST_F(PermissionShortfallTextTest, EveryoneLeavesOutThoseTheFileDenies) {
    FileAccess access = Access(::geteuid(), UsersGroup, 6, 0, 6);
    access.users = {{Reader, 4}};
    m_engine.shortfalls = {File("/tmp/out.tvl", ShortfallReason::BitsRefused, access)};
    EXPECT_EQ(PermissionShortfallText(),
              "[file]/tmp/out.tvl {bits refused} read by everyone but group 4000300 changed by "
              "everyone but 4000123 and group 4000300 [end of one]");
}

// Attributes whose names the system would not list (more than it lists at once) are told with
// the system's own words for why.
TEST_F(PermissionShortfallTextTest, AttributesThatCouldNotBeListedAreToldWithTheSystemsWords) {
    PermissionShortfall file = File("/tmp/out.tvl", ShortfallReason::AttributesUnlisted,
                                    Access(::geteuid(), UsersGroup, 6, 0, 0));
    file.lacking.attributesError = E2BIG;
    m_engine.shortfalls = {file};
    EXPECT_EQ(PermissionShortfallText(), "[file]/tmp/out.tvl {attributes unlisted: " +
                                             QString::fromLocal8Bit(std::strerror(E2BIG)) +
                                             "} read by you [end of one]");
}

// A file that has only the bits it was made with because the copy made with its own could not be
// had (a share with no room for it) says why in the system's words, not that the bits were
// refused.
TEST_F(PermissionShortfallTextTest, ACopyThatCouldNotBeMadeIsToldWithTheSystemsWords) {
    PermissionShortfall file = File("/srv/share/movie.gif", ShortfallReason::CopyFailed,
                                    Access(::geteuid(), UsersGroup, 6, 0, 0));
    file.lacking.copyError = ENOSPC;
    m_engine.shortfalls = {file};
    EXPECT_EQ(PermissionShortfallText(), "[file]/srv/share/movie.gif {no copy: " +
                                             QString::fromLocal8Bit(std::strerror(ENOSPC)) +
                                             "} read by you [end of one]");
}

// Readers, writers and those everyone else leaves out are named as files are, five at most, the
// rest counted as users, groups or both, so that a file whose ACL names hundreds keeps the
// warning short; six are all named, as "1 more" would save nothing. So are lost attributes.
TEST_F(PermissionShortfallTextTest, ManyReadersAreCountedPastTheFirstFive) {
    const auto users = [](int count, unsigned rights) {
        std::vector<NamedRights> named;
        for (int i = 0; i < count; ++i) named.push_back({Reader + static_cast<uid_t>(i), rights});
        return named;
    };
    FileAccess readers = Access(::geteuid(), UsersGroup, 6, 0, 0);
    readers.users = users(500, 4);
    FileAccess six = Access(::geteuid(), UsersGroup, 6, 0, 0);
    six.users = users(5, 4);
    FileAccess mixed = Access(::geteuid(), UsersGroup, 6, 6, 0);
    mixed.users = users(5, 6);
    mixed.groups = {{LostGroup, 6}, {LostGroup + 1, 6}};
    FileAccess groups = Access(::geteuid(), UsersGroup, 6, 4, 0);
    groups.groups = {{LostGroup, 4},     {LostGroup + 1, 4}, {LostGroup + 2, 4},
                     {LostGroup + 3, 4}, {LostGroup + 4, 4}, {LostGroup + 5, 4}};
    FileAccess allBut = Access(::geteuid(), UsersGroup, 6, 6, 6);
    allBut.users = users(300, 0);
    PermissionShortfall attributes =
        File("/tmp/t", ShortfallReason::AttributesLost, Access(::geteuid(), UsersGroup, 6, 0, 0));
    for (int i = 0; i < 9; ++i)
        attributes.lacking.attributes.push_back("user.a" + std::to_string(i));
    const struct {
        const char* name;
        PermissionShortfall file;
        QString said;
    } cases[] = {
        {"500 readers", File("/tmp/r", ShortfallReason::BitsRefused, readers),
         "[file]/tmp/r {bits refused} read by you, 4000123, 4000124, 4000125, 4000126 and 496 "
         "users [end of one]"},
        {"six, all named", File("/tmp/s", ShortfallReason::BitsRefused, six),
         "[file]/tmp/s {bits refused} read by you, 4000123, 4000124, 4000125, 4000126 and "
         "4000127 [end of one]"},
        {"users and groups", File("/tmp/m", ShortfallReason::BitsRefused, mixed),
         "[file]/tmp/m {bits refused} read by you, 4000123, 4000124, 4000125, 4000126 and 4 "
         "users and groups changed by you, 4000123, 4000124, 4000125, 4000126 and 4 users and "
         "groups [end of one]"},
        {"groups", File("/tmp/g", ShortfallReason::BitsRefused, groups),
         "[file]/tmp/g {bits refused} read by you, group 4000300, group 4000200, group 4000201, "
         "group 4000202 and 3 groups [end of one]"},
        {"everyone but 300", File("/tmp/e", ShortfallReason::BitsRefused, allBut),
         "[file]/tmp/e {bits refused} read by everyone but 4000123, 4000124, 4000125, 4000126, "
         "4000127 and 295 users changed by everyone but 4000123, 4000124, 4000125, 4000126, "
         "4000127 and 295 users [end of one]"},
        {"nine attributes", attributes,
         "[file]/tmp/t {attributes user.a0, user.a1, user.a2, user.a3, user.a4 and 4 more} read "
         "by you [end of one]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_engine.shortfalls = {c.file};
        EXPECT_EQ(PermissionShortfallText(), c.said);
    }
}

// What the system and the file give (user and group names, attribute names, the file's name) is
// shown as written: markup as it is, a control or direction character as an escape.
TEST_F(PermissionShortfallTextTest, NamesAreShownAsWritten) {
    PermissionShortfall file =
        File("/tmp/<b>big</b>\\n\x1b[2J\xe2\x80\xae.gif", ShortfallReason::AttributesLost,
             Access(::geteuid(), UsersGroup, 6, 0, 0));
    file.lacking.attributes = {"user.<i>\n\xe2\x80\xae"};
    m_engine.shortfalls = {file};
    EXPECT_EQ(PermissionShortfallText(),
              QStringLiteral("[file]/tmp/<b>big</b>\\\\n\\x1b[2J\\u202e.gif {attribute "
                             "user.<i>\\n\\u202e} read by you [end of one]"));
}

TEST_F(PermissionShortfallTextTest, NothingShortIsNothingSaid) {
    EXPECT_EQ(PermissionShortfallText(), QString());
}

}  // namespace
