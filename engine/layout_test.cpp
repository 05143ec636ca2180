/*
 * Tests copying, clearing and folder extraction of layouts. Copying leaves the folder empty and
 * points each morph's Owner at the copy. Equals ignores the control block and the folder, but it
 * does see dot coordinates.
 */
#include "engine/layout.h"

#include <gtest/gtest.h>

#include "tests/support/layout_builder.h"

TEST(Layout, CopyIsEqualWhateverTheControlBlockAndFolder) {
    auto layout = LayoutBuilder(400, 300)
                      .AddMorph()
                      .AddDot(1, 2)
                      .AddMorph(MorphTypeLinked)
                      .AddDot(3, 4)
                      .Build();
    layout->folder = "/home/user/";
    layout->control.messages.push_back(ControlMessage{1, 2, 3, 4});
    Layout copy(*layout);
    EXPECT_TRUE(copy.folder.empty());
    EXPECT_TRUE(copy.Equals(*layout));
    EXPECT_TRUE(LayoutsDeepEqual(*layout, copy));
    for (const auto& morph : copy.morphs) EXPECT_EQ(morph->Owner, &copy);
    copy.control.close_after_render = 1;
    copy.folder = "x/";
    EXPECT_TRUE(copy.Equals(*layout));
    // Changing one coordinate of the second morph's first dot makes both Equals and
    // LayoutsDeepEqual report a difference.
    copy.morphs[1]->Dots[0].X[1] = 3.5f;
    EXPECT_FALSE(copy.Equals(*layout));
    EXPECT_FALSE(LayoutsDeepEqual(*layout, copy));
}

TEST(Layout, ClearKeepsTheFolder) {
    auto layout = LayoutBuilder(400, 300).AddMorph().Build();
    layout->folder = "/a/";
    layout->Clear();
    EXPECT_TRUE(layout->morphs.empty());
    // Clear resets the width to 320, not the built 400.
    EXPECT_EQ(layout->settings.width, 320);
    EXPECT_EQ(layout->folder, "/a/");
}

TEST(Layout, GetPathFolder) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // Either slash kind ends the folder, and the last separator is kept, so "a/b\\c.jpg" gives
    // "a/b\\". Yet "\\x.jpg" gives "" while "/x.jpg" gives "/".
    for (Case c : {Case{"C:\\pics/sub/x.jpg", "C:\\pics/sub/"}, Case{"a/b\\c.jpg", "a/b\\"},
                   Case{"x.jpg", ""}, Case{"\\x.jpg", ""}, Case{"/x.jpg", "/"},
                   Case{"/home/u/l.tvl", "/home/u/"}, Case{"", ""}}) {
        EXPECT_EQ(GetPathFolder(c.path), c.folder) << c.path;
    }
}
