#include "sharing/requests/submission_checks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sharing/requests/file_bytes.h"
#include "sharing/testing/sharing_test_support.h"

namespace {

TEST(IsValidEmailAddress, SingleAddresses) {
    struct Case {
        const char* text;
        int valid;
    };
    const Case cases[] = {
        {"a@b.cd", 1},
        {"@b.cd", 1},
        {"  first.last-x_y@mail-1.example.org \t\r\n", 1},
        {"a@b.c", 0},     // one letter after the last dot
        {"a@bcd", 0},     // no dot in the domain
        {"a@.b.cd", 0},   // domain begins with a dot
        {"a@b..cd", 0},   // two dots in a row
        {"a@b.c1", 0},    // digit in the last two
        {"a b@c.de", 0},  // blank inside
        {"", 0},
        {"ab", 0},
        {"a@cd", 0},           // nothing between the '@' and the ending
        {"a+b@c.de", 0},       // '+' is not taken before the '@'
        {"a@b_c.de", 0},       // '_' is not taken in the domain
        {"\xC3\xA9@b.cd", 0},  // bytes above 127
        {"a@b.c\xC3\xA9", 0},
        {"a@b.cd,e@f.gh", 0},  // a list is not one address
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidEmailAddress(c.text, 0), c.valid) << c.text;
    EXPECT_EQ(IsValidEmailAddress(nullptr, 0), 0);
}

TEST(IsValidEmailAddress, Lists) {
    struct Case {
        const char* text;
        int valid;
    };
    const Case cases[] = {
        {"a@b.cd, e@f.gh", 1}, {"a@b.cd;", 1}, {" a@b.cd ; e@f.gh ,i@j.kl ", 1},
        {"a@b.cd;;e@f.gh", 0}, {";a@b.cd", 0}, {"", 0},
        {"a@b.cd, nobody", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidEmailAddress(c.text, 1), c.valid) << c.text;
}

class SubmissionSizeTest : public SharingEndToEnd {};

TEST_F(SubmissionSizeTest, AddsTheLayoutAndEveryPictureUse) {
    TempFolder folder;
    const std::string layoutPath = folder.Write("show.tvl", std::string(1000, 'L'));
    const std::string big = folder.Write("big.jpg", std::string(2000001, 'B'));
    const std::string limit = folder.Write("limit.jpg", std::string(2000000, 'E'));
    Layout& layout = MakeLayout({0, 0});
    layout.morphs[0]->Pictures[0].PicturePath = limit;
    layout.morphs[0]->Pictures[1].PicturePath = limit;
    layout.morphs[1]->Pictures[0].PicturePath = folder.Path("deleted.jpg");

    int tooLarge = 7;
    EXPECT_EQ(GetSubmissionSize(&tooLarge), 0);  // untitled
    EXPECT_EQ(tooLarge, 7);

    SetLayoutPath(layoutPath);
    EXPECT_EQ(GetSubmissionSize(&tooLarge), 1000 + 2 * 2000000);
    EXPECT_EQ(tooLarge, 0);

    layout.morphs[1]->Pictures[1].PicturePath = big;
    EXPECT_EQ(GetSubmissionSize(&tooLarge), 1000 + 2 * 2000000 + 2000001);
    EXPECT_EQ(tooLarge, 1);

    std::remove(layoutPath.c_str());
    tooLarge = 5;
    EXPECT_EQ(GetSubmissionSize(&tooLarge), 0);
    EXPECT_EQ(tooLarge, 0);
}

TEST_F(SubmissionSizeTest, TotalsBeyondTheIntRangeStopAtTheLargestInt) {
    TempFolder folder;
    const std::string layoutPath = folder.Write("show.tvl", "L");
    // A sparse file: its size counts, no disk space is used.
    const std::string huge = folder.Path("huge.avi");
    {
        std::FILE* file = std::fopen(huge.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(fseeko(file, 3000000000LL, SEEK_SET), 0);
        std::fputc('x', file);
        std::fclose(file);
    }
    Layout& layout = MakeLayout({0});
    layout.morphs[0]->Pictures[0].PicturePath = huge;
    SetLayoutPath(layoutPath);
    int tooLarge = 0;
    EXPECT_EQ(GetSubmissionSize(&tooLarge), 0x7FFFFFFF);
    EXPECT_EQ(tooLarge, 1);
    std::string bytes;
    EXPECT_FALSE(ReadFileBytes(huge, &bytes));             // too large to send
    EXPECT_FALSE(ReadFileBytes(folder.Path(""), &bytes));  // a folder
}

}  // namespace
