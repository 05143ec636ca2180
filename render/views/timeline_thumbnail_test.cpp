/*
 * Tests DrawColumnThumbnail and RenderTimelineThumbnail on the three-morph layout built in SetUp.
 * Morph 0's pictures hold a pattern that encodes each pixel's column and scan line, so a sampled
 * picture thumbnail can be checked pixel by pixel. Frame and key-frame columns are compared with
 * RenderMorphFrame called directly on the same square, which shows which frame number the
 * thumbnail asked for. Other cases cover the result codes for a missing morph, picture, square or
 * layout, and the table's columns once LayoutTimelineColumns has given them a square.
 */
#include "render/views/timeline_thumbnail.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "render/frame/morph_frame.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

namespace {

uint32_t PatternPixel(int column, int scanLine) {
    return static_cast<uint32_t>(column) << 12 | static_cast<uint32_t>(scanLine);
}

// Writes one 32-bit value per column, so the bitmap must have 32 bits per pixel; the value uses
// FreeImage's scan-line number, the same index DrawColumnThumbnail reads by.
void FillPattern(FIBITMAP* bitmap) {
    for (unsigned row = 0; row < FreeImage_GetHeight(bitmap); ++row) {
        auto* line = reinterpret_cast<uint32_t*>(FreeImage_GetScanLine(bitmap, row));
        for (unsigned column = 0; column < FreeImage_GetWidth(bitmap); ++column)
            line[column] = PatternPixel(static_cast<int>(column), static_cast<int>(row));
    }
}

// A timeline column with its morph.
struct ThumbnailColumn {
    // picture is 0 or 1 for a picture column and -1 otherwise; location and frame are -1 when
    // unused; the last three go, in this order, into the TimelineColumn that Thumbnail builds.
    int morph;
    int picture, location, frame;
};

class TimelineThumbnailTest : public EngineTest {
protected:
    // Morph 0: a 300 x 400 start picture, a 400 x 300 end picture, a key frame at 30 % and a
    // start hold of 3; morph 1 is linked to it; morph 2 has no pictures.
    void SetUp() override {
        EngineTest::SetUp();
        LayoutBuilder builder(320, 240);
        builder.AddMorph().AddBitmap(0, 300, 400).AddBitmap(1, 400, 300).AddDot(50, 60);
        builder.AddKeyFrame(3000).AddKeyDot(70, 80);
        builder.CurrentOptions().HoldFrames[0] = 3;
        builder.CurrentOptions().Frames = 6;
        FillPattern(builder.CurrentMorph().Pictures[0].Bitmap.get());
        FillPattern(builder.CurrentMorph().Pictures[1].Bitmap.get());
        builder.AddMorph(MorphTypeLinked).AddBitmap(1, 64, 64).AddDot(40, 40);
        builder.CurrentOptions().HoldFrames[0] = 5;  // a linked morph has no start hold
        builder.AddMorph();
        Engine().CurrentLayout = builder.Build();
        for (auto& morph : Engine().CurrentLayout->morphs) morph->RebuildLinkGroupMeshes();
        for (auto& [location, keyFrame] : Engine().CurrentLayout->morphs[0]->KeyFrames)
            Engine().CurrentLayout->morphs[0]->BuildMesh(-1, location);
    }

    struct Image {
        int result = -1, width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };

    // The pixels are copied because they live in render slot 0, which the next thumbnail or frame
    // overwrites; on a failing result the copy stays empty.
    static Image Thumbnail(const ThumbnailColumn& column, int size) {
        Image image;
        uint32_t* pixels = nullptr;
        image.result =
            DrawColumnThumbnail(column.morph, {column.picture, column.location, column.frame}, size,
                                &image.width, &image.height, &pixels);
        if (image.result == 0)
            image.pixels.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height);
        return image;
    }

    // Starts from a size x size image and passes the same arguments as DrawColumnThumbnail's frame
    // path, so an equal image means the thumbnail rendered this frame at this location.
    static Image Frame(int morph, int frame, int location, int size) {
        Image image{0, size, size, {}};
        uint32_t* pixels = nullptr;
        image.result = RenderMorphFrame(0, morph, frame, location, &image.width, &image.height, 0,
                                        0, size, size, 0, 1, 0, 0, 0, 0, &pixels);
        image.pixels.assign(pixels, pixels + static_cast<size_t>(image.width) * image.height);
        return image;
    }
};

}  // namespace

TEST_F(TimelineThumbnailTest, EveryColumnKindFitsItsSquare) {
    struct Case {
        ThumbnailColumn column;
        int width, height;  // 0: any size within the square
    };
    // The longer side fills the square: 400 / 64 = 6.25 makes the 300-wide start picture 300 /
    // 6.25 = 48 wide, and the 400 x 300 end picture gives 64 x 48.
    const Case cases[] = {
        {{0, 0, -1, -1}, 48, 64},  // 300 x 400: scale 6.25
        {{0, 1, -1, -1}, 64, 48},
        {{1, 0, -1, -1}, 64, 48},  // a linked morph starts from the
                                   // previous end picture
        {{1, 1, -1, -1}, 64, 64},
        {{0, -1, 3000, -1}, 0, 0},
        {{0, -1, -1, 2}, 0, 0},
        {{1, -1, -1, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column.morph << " " << c.column.picture << " "
                                        << c.column.location << " " << c.column.frame);
        const Image image = Thumbnail(c.column, 64);
        ASSERT_EQ(image.result, 0);
        EXPECT_GT(image.width, 0);
        EXPECT_GT(image.height, 0);
        EXPECT_LE(image.width, 64);
        EXPECT_LE(image.height, 64);
        EXPECT_TRUE(image.width == 64 || image.height == 64);
        if (c.width != 0) {
            EXPECT_EQ(image.width, c.width);
            EXPECT_EQ(image.height, c.height);
        }
    }
}

TEST_F(TimelineThumbnailTest, PictureColumnSamplesEveryScaleStep) {
    const Image image = Thumbnail({0, 0, -1, -1}, 64);
    ASSERT_EQ(image.width, 48);
    int wrong = 0;
    for (int i = 0; i < image.height; ++i)
        for (int j = 0; j < image.width; ++j)
            wrong += image.pixels[static_cast<size_t>(i) * 48 + j] !=
                     PatternPixel(static_cast<int>(j * 6.25f), static_cast<int>(i * 6.25f));
    EXPECT_EQ(wrong, 0);
}

TEST_F(TimelineThumbnailTest, FrameColumnsCountFromTheEndOfTheStartHold) {
    struct Case {
        ThumbnailColumn column;
        int frame, location;
    };
    // Morph 0 adds its start hold of 3, so frame 0 is 3 and frame 4 is 7; linked morph 1 keeps
    // frame 2 although its hold is 5; the key-frame column renders frame -1 at location 3000.
    const Case cases[] = {{{0, -1, -1, 0}, 3, -1},
                          {{0, -1, -1, 4}, 7, -1},
                          {{1, -1, -1, 2}, 2, -1},
                          {{0, -1, 3000, -1}, -1, 3000}};
    for (const Case& c : cases) {
        const Image thumbnail = Thumbnail(c.column, 40);
        const Image frame = Frame(c.column.morph, c.frame, c.location, 40);
        ASSERT_EQ(thumbnail.result, 0);
        EXPECT_EQ(thumbnail.width, frame.width);
        EXPECT_EQ(thumbnail.height, frame.height);
        EXPECT_EQ(thumbnail.pixels, frame.pixels) << c.frame;
    }
    // The cases above would not notice a missing or wrong hold if these frames looked alike.
    EXPECT_NE(Frame(0, 4, -1, 40).pixels, Frame(0, 7, -1, 40).pixels);
    // Frame 7 is 2 plus the linked morph's hold of 5, what wrongly applying that hold would draw.
    EXPECT_NE(Frame(1, 2, -1, 40).pixels, Frame(1, 7, -1, 40).pixels);
}

TEST_F(TimelineThumbnailTest, ResultsForMissingMorphPictureAndSquare) {
    // Morph 3 is past the last and -1 before the first, both 2; morph 2 has no pictures, so 5.
    EXPECT_EQ(Thumbnail({3, 0, -1, -1}, 64).result, 2);
    EXPECT_EQ(Thumbnail({-1, 0, -1, -1}, 64).result, 2);
    EXPECT_EQ(Thumbnail({2, 0, -1, -1}, 64).result, 5);
    EXPECT_EQ(Thumbnail({2, 1, -1, -1}, 64).result, 5);
    // A square of 0 gives an empty image with result 0; -5 is clamped to 0 as well, even for a
    // frame column.
    const Image empty = Thumbnail({0, 0, -1, -1}, 0);
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_EQ(Thumbnail({0, -1, -1, 1}, -5).width, 0);
    // Without a layout both entry points give 4 before the column is looked at.
    Engine().CurrentLayout.reset();
    int width = 0, height = 0;
    uint32_t* pixels = nullptr;
    EXPECT_EQ(RenderTimelineThumbnail(0, &width, &height, &pixels), 4);
    EXPECT_EQ(DrawColumnThumbnail(0, {0, -1, -1}, 64, &width, &height, &pixels), 4);
}

TEST_F(TimelineThumbnailTest, ColumnsOfTheTimelineTableFitTheLaidOutSquare) {
    // Transition frames are shown, so the rebuilt table holds frame columns besides picture and
    // key-frame columns.
    SetShowMorphFrames(1);
    GetTimelineTable().Rebuild();
    const int count = GetTimelineTable().GetColumnCount();
    ASSERT_GT(count, 6);
    int width = -1, height = -1;
    uint32_t* pixels = nullptr;
    // Before the strip is laid out there is no square: empty thumbnails.
    EXPECT_EQ(RenderTimelineThumbnail(0, &width, &height, &pixels), 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);

    int totalWidth = 0;
    std::vector<int> left(3), widths(3);
    // The checks below expect the laid-out square side to be 56.
    LayoutTimelineColumns(70, 4, 56, &totalWidth, left.data(), widths.data());
    int kinds[3] = {0, 0, 0};  // picture, key frame, transition frame
    for (int c = 0; c < count; ++c) {
        int morph = -1;
        const TimelineColumn column =
            GetTimelineTable().GetColumn(static_cast<unsigned>(c), &morph);
        const int result = RenderTimelineThumbnail(c, &width, &height, &pixels);
        // Picture columns of morph 2 have nothing to draw and give 5.
        if (column.picture >= 0 && morph == 2) {
            EXPECT_EQ(result, 5) << c;
            continue;
        }
        ASSERT_EQ(result, 0) << c;
        EXPECT_TRUE((width == 56 && height <= 56) || (height == 56 && width <= 56)) << c;
        EXPECT_GT(width * height, 0) << c;
        ++kinds[column.picture >= 0 ? 0 : column.frame < 0 ? 1 : 2];
    }
    for (int n : kinds) EXPECT_GT(n, 0);
    // A column past the end or before the start names no morph that is found, so both give 2.
    EXPECT_EQ(RenderTimelineThumbnail(count, &width, &height, &pixels), 2);
    EXPECT_EQ(RenderTimelineThumbnail(-1, &width, &height, &pixels), 2);
}
