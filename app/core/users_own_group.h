#pragma once

#include <sys/types.h>

// Whether the group is the user's own, as a user private group is (Debian gives every user one,
// and its usual umask of 002 leaves the user's folders open to it): the user is in it, listed or
// as primary group, and no other user is, either way. A group that nobody is in is kept for
// programs that take it on (set-group-ID), and one the system's databases cannot answer for, in
// whole, may hold anyone: neither is the user's.
bool IsUsersOwnGroup(gid_t group, uid_t user);
