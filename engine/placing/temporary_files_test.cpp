#include "engine/placing/temporary_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "engine/core/fd_handle.h"
#include "tests/support/every_fat_volume.h"

namespace {

TEST(TemporaryNameTest, OnlyTheProgramsOwnFormsAreTemporaryNames) {
    const std::string session = "0123abcd89abcdef";
    const std::string made = TemporaryName("movie.avi", session);
    EXPECT_EQ(made, ".movie.avi.0123abcd89abcdef.tmp");
    EXPECT_EQ(TemporaryNameSession(made), session);
    EXPECT_EQ(SessionTag(TemporaryNameSession(made)), "89abcdef");
    // A long name is cut so that the whole stays within the file system's 255 bytes, and the
    // stills of one long name keep names of their own, which the sweeps know; so does the cut
    // name without a digest that an earlier copy left.
    const std::string base(200, 'n');
    const std::string first = TemporaryName(base + "0001.png", session);
    const std::string second = TemporaryName(base + "0002.png", session);
    EXPECT_NE(first, second);
    const std::string cut = std::string(".").append(base, 0, 160);
    const std::string earlier = std::string(cut).append(".").append(session).append(".tmp");
    for (const std::string& name :
         {first, second, TemporaryName(std::string(255, 'n'), session), earlier}) {
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(TemporaryNameSession(name), session) << name;
    }
    EXPECT_EQ(first.substr(0, cut.size() + 1), std::string(cut).append("~"));

    // A cut falls back to the start of a UTF-8 character that byte 160 is inside, so that the
    // name stays UTF-8; a name that is no UTF-8 is cut as bytes.
    std::string cjk;
    for (int i = 0; i < 61; ++i) cjk += "\xe6\xbc\xa2";
    std::string accents = "x";
    for (int i = 0; i < 100; ++i) accents += "\xc3\xa9";
    const struct {
        std::string target;
        size_t kept;
    } cuts[] = {
        {cjk + "x", 159},                 // 184 bytes, 160 inside a character
        {accents, 159},                   // 201 bytes, likewise
        {"a" + cjk, 160},                 // 160 falls between two characters
        {std::string(200, '\xe9'), 160},  // Latin-1 bytes, no UTF-8
        {std::string(158, 'n') + std::string(50, '\xa9'), 160},  // stray continuation bytes
    };
    for (const auto& c : cuts) {
        const std::string name = TemporaryName(c.target, session);
        EXPECT_EQ(name.substr(1, c.kept), c.target.substr(0, c.kept));
        EXPECT_EQ(name[c.kept + 1], '~') << c.kept;
        EXPECT_LE(name.size(), 255u);
        EXPECT_EQ(TemporaryNameSession(name), session);
    }

    const std::string lock = SessionLockName(session);
    EXPECT_EQ(lock, ".tavrolin-0123abcd89abcdef.lock");
    EXPECT_EQ(SessionLockNameSession(lock), session);
    EXPECT_FALSE(IsTemporaryName(lock));
    EXPECT_TRUE(SessionLockNameSession(made).empty());

    const struct {
        const char* name;
        bool temporary;
        bool lock;
    } cases[] = {
        {".layout.tvl.0123456789abcdef.tmp", true, false},
        {".x.ffffffffffffffff.tmp", true, false},
        {"layout.tvl.0123456789abcdef.tmp", false, false},    // not hidden
        {"..0123456789abcdef.tmp", false, false},             // no name
        {".layout.tvl.0123456789abcde.tmp", false, false},    // fifteen digits
        {".layout.tvl.0123456789ABCDEF.tmp", false, false},   // capitals
        {".layout.tvl.0123456789abcdeg.tmp", false, false},   // not hexadecimal
        {".layout.tvl.0123456789abcdef.temp", false, false},  // another ending
        {".layout.tvl-0123456789abcdef.tmp", false, false},   // no dot before the digits
        {".layout.tvl.swp", false, false},
        {".tavrolin-0123456789abcdef.lock", false, true},
        {".tavrolin-0123456789abcdef.lock.tmp", false, false},
        {"tavrolin-0123456789abcdef.lock", false, false},    // not hidden
        {".tavrolin-0123456789abcde.lock", false, false},    // fifteen digits
        {".tavrolin-0123456789abcdeF.lock", false, false},   // a capital
        {".tavrolin-x0123456789abcdef.lock", false, false},  // more before the digits
        {".0123abcd.tmp", true, false},                      // a stick's short name
        {"0123abcd.tmp", false, false},                      // not hidden
        {".0123abc.tmp", false, false},                      // seven digits
        {".0123ABCD.tmp", false, false},                     // capitals
        {".0123abcd.temp", false, false},                    // another ending
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsTemporaryName(c.name), c.temporary) << c.name;
        EXPECT_EQ(!SessionLockNameSession(c.name).empty(), c.lock) << c.name;
    }
}

// On a FAT or exFAT volume that a driver in user space serves, a session's files take names of 13
// characters, which fusefat keeps in two of a folder's entries: one for each target and session,
// from which no sweep reads a session. Elsewhere they take their usual names.
TEST(TemporaryNameTest, OnAStickThatADriverInUserSpaceServesTheNamesAreShort) {
    const std::string session = "0123abcd89abcdef";
    const std::string made = ShortTemporaryName("frames001.png", session);
    EXPECT_EQ(made.size(), 13u);
    EXPECT_TRUE(IsTemporaryName(made)) << made;
    EXPECT_TRUE(TemporaryNameSession(made).empty());
    EXPECT_NE(made, ShortTemporaryName("frames002.png", session));
    EXPECT_NE(made, ShortTemporaryName("frames001.png", "0123abce89abcdef"));
    OnEveryFatVolume([](const FatVolume& volume) {
        std::unique_ptr<TemporarySession> opened;
        FdHandle folder(::open(volume.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_EQ(TemporarySession::Open(std::move(folder), &opened), 0);
        std::string name;
        FdHandle file;
        ASSERT_EQ(opened->Create("frames001.png", &name, &file), 0);
        const std::string& digits = opened->digits();
        EXPECT_EQ(name, volume.userSpace() ? ShortTemporaryName("frames001.png", digits)
                                           : TemporaryName("frames001.png", digits));
        EXPECT_EQ(::unlinkat(opened->folder(), name.c_str(), 0), 0);
    });
}

}  // namespace
