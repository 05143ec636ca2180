/*
 * Checks the temporary-name helpers. A name made by TemporaryNameFor must pass IsTemporaryName,
 * begin with a dot and the target's name, and give back its folder tag through TemporaryNameTag. A
 * table then sets out which nearly matching names are refused.
 */
#include "engine/files/temporary_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(TemporaryNameTest, OnlyTheProgramsOwnFormIsATemporaryName) {
    // filename() drops the folder because IsTemporaryName and TemporaryNameTag look at the bare
    // name only.
    const std::string made =
        fs::path(TemporaryNameFor("/some/folder/movie.avi", "89abcdef")).filename();
    EXPECT_TRUE(IsTemporaryName(made)) << made;
    // rfind with start position 0 returns 0 only when the name begins with the prefix, so this is
    // a prefix test.
    EXPECT_EQ(made.rfind(".movie.avi.", 0), 0u) << made;
    EXPECT_EQ(TemporaryNameTag(made), "89abcdef") << made;
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {".layout.tvl.0123456789abcdef.tmp", true},
        {".x.ffffffffffffffff.tmp", true},
        {"layout.tvl.0123456789abcdef.tmp", false},    // not hidden
        {"..0123456789abcdef.tmp", false},             // no name
        {".layout.tvl.0123456789abcde.tmp", false},    // fifteen digits
        {".layout.tvl.0123456789ABCDEF.tmp", false},   // capitals
        {".layout.tvl.0123456789abcdeg.tmp", false},   // not hexadecimal
        {".layout.tvl.0123456789abcdef.temp", false},  // another ending
        {".layout.tvl-0123456789abcdef.tmp", false},   // no dot before the digits
        {".layout.tvl.swp", false},
    };
    // Each case names the one rule it breaks, so a failure points at the check that changed.
    for (const auto& c : cases) EXPECT_EQ(IsTemporaryName(c.name), c.temporary) << c.name;
}

}  // namespace
