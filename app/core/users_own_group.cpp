#include "app/core/users_own_group.h"

#include <grp.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// Entries larger than this are not of a database anyone keeps by hand; a lookup that asks for
// more fails.
constexpr size_t MaxEntryBytes = size_t(16) << 20;

// Calls `lookup(buffer, size)`, which answers as the *_r lookups do, with a buffer grown for as
// long as it answers ERANGE.
template <typename Lookup>
int WithBuffer(std::vector<char>* buffer, Lookup lookup) {
    if (buffer->empty()) buffer->resize(16384);
    for (;;) {
        const int result = lookup(buffer->data(), buffer->size());
        if (result != ERANGE || buffer->size() >= MaxEntryBytes) return result;
        buffer->resize(buffer->size() * 2);
    }
}

// Who is in a group, as the system's user and group databases tell it.
struct GroupMembers {
    bool known = false;               // the group and the whole list of users were read
    std::vector<std::string> listed;  // the names the group lists as its members
    std::vector<uid_t> primaryOf;     // the users whose primary group it is
};

bool UserName(uid_t user, std::string* name) {
    std::vector<char> buffer;
    passwd entry{};
    passwd* found = nullptr;
    const int result = WithBuffer(&buffer, [&](char* bytes, size_t size) {
        return getpwuid_r(user, &entry, bytes, size, &found);
    });
    if (result != 0 || found == nullptr) return false;
    *name = found->pw_name;
    return true;
}

GroupMembers LookUpGroupMembers(gid_t group, uid_t user) {
    GroupMembers members;
    std::vector<char> buffer;
    struct group entry {};
    struct group* found = nullptr;
    int result = WithBuffer(&buffer, [&](char* bytes, size_t size) {
        return getgrgid_r(group, &entry, bytes, size, &found);
    });
    if (result != 0 || found == nullptr) return members;
    for (char** name = found->gr_mem; name != nullptr && *name != nullptr; ++name)
        members.listed.emplace_back(*name);
    // The lookup answers with the first entry for the id, but a user that any entry for it lists
    // has the group (the system gives a user every group that lists them, /etc/group may hold the
    // id twice under two names, and another database may hold it too): every group the system
    // lists is looked at, and the list must hold the id.
    bool groupListed = false;
    setgrent();
    for (;;) {
        struct group* next = nullptr;
        result = WithBuffer(&buffer, [&](char* bytes, size_t size) {
            return getgrent_r(&entry, bytes, size, &next);
        });
        if (result != 0 || next == nullptr) break;
        if (next->gr_gid != group) continue;
        groupListed = true;
        for (char** name = next->gr_mem; name != nullptr && *name != nullptr; ++name)
            members.listed.emplace_back(*name);
    }
    endgrent();
    if (result != ENOENT || !groupListed) return members;
    // The system answers no question of whose primary group a group is: every user it lists is
    // looked at. Any error but the list's end leaves users unseen, and so does a list without the
    // user (a directory service may list none of its users).
    bool userListed = false;
    setpwent();
    for (;;) {
        passwd account{};
        passwd* next = nullptr;
        result = WithBuffer(&buffer, [&](char* bytes, size_t size) {
            return getpwent_r(&account, bytes, size, &next);
        });
        if (result != 0 || next == nullptr) break;
        if (next->pw_gid == group) members.primaryOf.push_back(next->pw_uid);
        userListed = userListed || next->pw_uid == user;
    }
    endpwent();
    members.known = result == ENOENT && userListed;
    return members;
}

bool HasOnlyTheUser(const GroupMembers& members, uid_t user, const std::string& userName) {
    if (!members.known) return false;
    const bool othersListed =
        std::any_of(members.listed.begin(), members.listed.end(),
                    [&](const std::string& name) { return name != userName; });
    const bool othersPrimary = std::any_of(members.primaryOf.begin(), members.primaryOf.end(),
                                           [&](uid_t member) { return member != user; });
    return !othersListed && !othersPrimary &&
           (!members.listed.empty() || !members.primaryOf.empty());
}

}  // namespace

bool IsUsersOwnGroup(gid_t group, uid_t user) {
    std::string name;
    return UserName(user, &name) && HasOnlyTheUser(LookUpGroupMembers(group, user), user, name);
}
