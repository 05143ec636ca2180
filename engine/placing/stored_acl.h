#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An ACL in the form the system stores it (system.posix_acl_access, system.posix_acl_default): a
// little-endian version (2), then entries of a tag, the rights (read 4, write 2, run 1) and the
// user or group id.

inline constexpr const char* AccessAclName = "system.posix_acl_access";
inline constexpr const char* DefaultAclName = "system.posix_acl_default";

inline constexpr uint16_t AclUserObj = 0x01;
inline constexpr uint16_t AclUser = 0x02;
inline constexpr uint16_t AclGroupObj = 0x04;
inline constexpr uint16_t AclGroup = 0x08;
inline constexpr uint16_t AclMask = 0x10;
inline constexpr uint16_t AclOther = 0x20;

struct AclEntry {
    uint16_t tag = 0;
    uint16_t rights = 0;
    uint32_t id = 0;
    bool operator<(const AclEntry& other) const;
    bool operator==(const AclEntry&) const = default;
};

// The entries in a set order, so that two ACLs that grant the same compare equal.
std::vector<AclEntry> AclEntries(const std::string& acl);
// The ACL with the rights of every entry of `tag` set to `rights`.
std::string WithRights(std::string acl, uint16_t tag, uint16_t rights);
// The rights of the first entry of `tag`; 0 where there is none.
uint16_t RightsOf(const std::string& acl, uint16_t tag);
// Whether the ACL has an entry of `tag`.
bool HasEntry(const std::string& acl, uint16_t tag);
