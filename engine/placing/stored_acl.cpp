/*
 * Reads and edits the stored ACL bytes directly: a 4-byte header, then 8-byte little-endian
 * entries. AclEntries parses them into a sorted list that RightsOf and HasEntry search, while
 * WithRights patches the bytes in place.
 */
#include "engine/placing/stored_acl.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr size_t AclHeaderBytes = 4;
constexpr size_t AclEntryBytes = 8;

uint32_t Little(const char* at, size_t bytes) {
    uint32_t value = 0;
    // Byte i is shifted by 8*i, so the bytes 0x34 0x12 read as 0x1234.
    for (size_t i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

void PutLittle(char* at, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

}  // namespace

bool AclEntry::operator<(const AclEntry& other) const {
    return std::tie(tag, id, rights) < std::tie(other.tag, other.id, other.rights);
}

std::vector<AclEntry> AclEntries(const std::string& acl) {
    std::vector<AclEntry> entries;
    // A 21-byte ACL gives entries at 4 and 12, and its last byte, too short for an entry, is
    // skipped; an ACL of 4 bytes or fewer gives none.
    for (size_t at = AclHeaderBytes; at + AclEntryBytes <= acl.size(); at += AclEntryBytes) {
        const char* entry = acl.data() + at;
        entries.push_back({static_cast<uint16_t>(Little(entry, 2)),
                           static_cast<uint16_t>(Little(entry + 2, 2)), Little(entry + 4, 4)});
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string WithRights(std::string acl, uint16_t tag, uint16_t rights) {
    for (size_t at = AclHeaderBytes; at + AclEntryBytes <= acl.size(); at += AclEntryBytes)
        if (Little(acl.data() + at, 2) == tag) PutLittle(acl.data() + at + 2, rights, 2);
    return acl;
}

uint16_t RightsOf(const std::string& acl, uint16_t tag) {
    // The entries are sorted by tag, then id, so among several entries of one tag the one with the
    // smallest id answers.
    for (const AclEntry& entry : AclEntries(acl))
        if (entry.tag == tag) return entry.rights;
    return 0;
}

bool HasEntry(const std::string& acl, uint16_t tag) {
    for (const AclEntry& entry : AclEntries(acl))
        if (entry.tag == tag) return true;
    return false;
}
