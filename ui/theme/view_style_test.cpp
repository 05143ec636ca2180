#include "ui/theme/view_style.h"

#include <gtest/gtest.h>
#include <malloc.h>

namespace {

constexpr int Styles[] = {StyleOffice2000, StyleOfficeXP, StyleOffice2003, StyleOffice2007,
                          StyleNative};

// Bytes the process holds on its heap.
long long HeapInUse() {
    return static_cast<long long>(mallinfo2().uordblks);
}

// The drawing asks the table for its colours on every paint (a picture view, each timeline
// thumbnail): asking must leave nothing behind, in the native style as in the others.
TEST(ViewStyleTest, AskingTheColourTableLeavesNothingBehind) {
    auto askEveryEntry = [] {
        for (int style : Styles)
            for (int index = 0; index <= 62; ++index) ThemeColor(style, index);
    };
    askEveryEntry();
    const long long before = HeapInUse();
    constexpr int Rounds = 20;
    for (int round = 0; round < Rounds; ++round) askEveryEntry();
    // Each native entry outside the themed dialogs' table made two styles it never freed.
    EXPECT_LT(HeapInUse() - before, 16 * 1024);
}

}  // namespace
