#include "app/core/users_own_group.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>

#include "app/core/app_folders_test_support.h"

namespace {

// The user that the system's list of every user leaves out, where one is: as a directory service
// lists none of its users, though it answers for each when asked by id.
std::optional<uid_t> g_unlistedUser;

class UnlistedUser {
public:
    explicit UnlistedUser(uid_t user) { g_unlistedUser = user; }
    ~UnlistedUser() { g_unlistedUser.reset(); }
    UnlistedUser(const UnlistedUser&) = delete;
    UnlistedUser& operator=(const UnlistedUser&) = delete;
};

}  // namespace

// The system's list of users, which the program reads entry by entry, without the unlisted user.
// Defined here, it stands in for the C library's in this test program; without an unlisted user it
// answers as the C library does.
extern "C" int getpwent_r(passwd* entry, char* buffer, size_t size, passwd** result) {
    using Lookup = int (*)(passwd*, char*, size_t, passwd**);
    static const auto system = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getpwent_r"));
    for (;;) {
        const int answer = system(entry, buffer, size, result);
        if (answer != 0 || *result == nullptr || !g_unlistedUser ||
            (*result)->pw_uid != *g_unlistedUser)
            return answer;
    }
}

namespace {

// A group that lists only the user is the user's own only where the system's whole list of users
// holds the user: one it leaves out may be anyone's primary group among the users it leaves out
// too, unseen.
TEST(UsersOwnGroup, IsTheUsersOnlyWhereTheSystemsListOfUsersHoldsTheUser) {
    const UsersGroup own(true);
    if (!own.id()) GTEST_SKIP() << NoUsersGroups;
    EXPECT_TRUE(IsUsersOwnGroup(*own.id(), getuid()));
    const UnlistedUser unlisted(getuid());
    EXPECT_FALSE(IsUsersOwnGroup(*own.id(), getuid()));
}

}  // namespace
