/*
 * Checks thumbnail placement in each visual style and the row order of rendered thumbnails. A fake
 * engine serves a 2x2 bottom-up image for column 2 and fails every other column.
 */
#include "app/timeline/thumbnail_button.h"

#include <gtest/gtest.h>

#include "app/bridge/fake_engine_api.h"
#include "app/widgets/theme_colors.h"

namespace {

TEST(ThumbButtonTest, PlacementPerStyle) {
    const QRect area(10, 4, 60, 60);
    // 45 wide in a 60-wide area leaves 15, halved to 7, so x is 10 + 7 = 17.
    const QSize thumb(45, 60);
    // Centred, the fraction dropped.
    EXPECT_EQ(PlaceThumbnail(StyleOffice2003, area, thumb, false, false).image, QPoint(17, 4));
    // Pressed: one pixel down and right in the classic and native styles, still otherwise.
    EXPECT_EQ(PlaceThumbnail(StyleOffice2000, area, thumb, true, false).image, QPoint(18, 5));
    EXPECT_EQ(PlaceThumbnail(StyleNative, area, thumb, true, false).image, QPoint(18, 5));
    EXPECT_EQ(PlaceThumbnail(StyleOffice2003, area, thumb, true, false).image, QPoint(17, 4));
    EXPECT_EQ(PlaceThumbnail(StyleOffice2007, area, thumb, true, true).image, QPoint(17, 4));
    // Office XP: hovered lifts over a shadow; not hovered, no shadow.
    const ThumbnailPlacement xp = PlaceThumbnail(StyleOfficeXP, area, thumb, false, true);
    EXPECT_TRUE(xp.shadow);
    // Centred at (17, 4): the shadow goes one pixel down and right, the image one up and left.
    EXPECT_EQ(xp.image, QPoint(16, 3));
    EXPECT_EQ(xp.shadowRect, QRect(QPoint(18, 5), thumb));
    EXPECT_FALSE(PlaceThumbnail(StyleOfficeXP, area, thumb, false, false).shadow);
    // Larger than the area: unscaled, overlapping equally on both sides.
    EXPECT_EQ(
        PlaceThumbnail(StyleOffice2003, QRect(0, 0, 40, 40), QSize(60, 40), false, false).image,
        QPoint(-10, 0));
}

class ThumbEngine : public FakeEngineApi {
public:
    // Pixels are 0x00RRGGBB with a zero top byte, so the opaque result shows that alpha is forced.
    std::vector<uint32_t> pixels{0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu};
    int RenderTimelineThumbnail(int column, int* width, int* height,
                                const uint32_t** out) override {
        // Any column but 2 reports failure with a non-zero result.
        if (column != 2) return 5;
        *width = 2;
        *height = 2;
        *out = pixels.data();
        return 0;
    }
};

TEST(ThumbButtonTest, ThumbnailRowsTurnTopFirst) {
    ThumbEngine engine;
    const QImage image = RenderColumnThumbnail(engine, 2);
    ASSERT_EQ(image.size(), QSize(2, 2));
    // Image row 0 holds the source's second row, blue then white.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 1), qRgb(255, 0, 0));
    // A failed render and a negative column both give a null image.
    EXPECT_TRUE(RenderColumnThumbnail(engine, 1).isNull());
    EXPECT_TRUE(RenderColumnThumbnail(engine, -1).isNull());
}

}  // namespace
