/*
 * Google Test cases for the picture layout. The geometry functions are checked with worked
 * numbers. The dialog is driven through a fixture that builds a layout in the engine, then types
 * into fields, clicks fit and alignment buttons and drags in the preview. Its results are compared
 * with the engine's fit rectangles, bounds, border and undo count, covering both what the dialog
 * shows and what OK writes.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include "dialogs/common/dialog_test_support.h"
#include "dialogs/picture_layout/picture_layout_dialog.h"
#include "dialogs/picture_layout/picture_layout_geometry.h"
#include "dialogs/picture_layout/picture_layout_preview.h"
#include "engine/pictures/morph_properties.h"
#include "ui/widgets/spin_edit.h"

namespace {

TEST(PictureLayoutGeometry, CentresTheFrameAndPictureUnion) {
    // 200 x 100 frame, picture inside it, in a 206 x 106 client: scale 1, no offset beyond 3.
    PreviewGeometry g = ComputePreviewGeometry({206, 106}, {200, 100}, {10, 20, 59, 39});
    ASSERT_TRUE(g.valid);
    EXPECT_DOUBLE_EQ(g.scale, 1.0);
    EXPECT_EQ(g.frame, QRect(3, 3, 200, 100));
    EXPECT_EQ(g.picture, QRect(13, 23, 50, 20));

    // The picture hangs 100 pixels off the left: the area is 300 wide, scaled by a half.
    g = ComputePreviewGeometry({156, 106}, {200, 100}, {-100, 0, 99, 99});
    ASSERT_TRUE(g.valid);
    EXPECT_DOUBLE_EQ(g.scale, 0.5);
    EXPECT_EQ(g.picture, QRect(3, 3 + 25, 100, 50));
    EXPECT_EQ(g.frame, QRect(53, 28, 100, 50));

    // An empty inner area draws nothing and gives no scale.
    for (QSize client : {QSize(6, 100), QSize(100, 5), QSize(0, 0)}) {
        g = ComputePreviewGeometry(client, {200, 100}, {0, 0, 199, 99});
        EXPECT_FALSE(g.valid);
        EXPECT_EQ(g.scale, 0.0);
    }
}

TEST(PictureLayoutGeometry, HitTestFindsEdgesCornersAndMove) {
    const QSize client(300, 300);
    const QRect picture(100, 100, 100, 100);  // inflated: 97..203
    // Corner zones are (106 - 21) / 4 = 21, clamped to 20, so corners end at x 116 and start at
    // 183. The top band is y 97..103 and the bottom band 196..202.
    const struct {
        QPoint p;
        int hit;
    } cases[] = {
        {{150, 150}, HitMove},      {{98, 98}, HitTopLeft},  {{150, 99}, HitTop},
        {{201, 99}, HitTopRight},   {{99, 150}, HitLeft},    {{201, 150}, HitRight},
        {{99, 201}, HitBottomLeft}, {{150, 201}, HitBottom}, {{201, 201}, HitBottomRight},
        {{50, 50}, HitNone},        {{-1, 150}, HitNone},    {{300, 150}, HitNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTestPreview(client, picture, c.p), c.hit) << c.p.x() << "," << c.p.y();
    // A one-pixel picture is still 14 by 14 pixels to grab.
    const QRect dot(50, 50, 1, 1);
    // The dot inflates to 47..53 and grows to 44..57, so 44 and 57 hit and 42 misses.
    EXPECT_NE(HitTestPreview(client, dot, {44, 44}), HitNone);
    EXPECT_NE(HitTestPreview(client, dot, {57, 57}), HitNone);
    EXPECT_EQ(HitTestPreview(client, dot, {42, 50}), HitNone);
}

TEST(PictureLayoutGeometry, DragsMoveTheirEdgesWithinRange) {
    const PictureEdges start{0, 0, 99, 49};
    EXPECT_EQ(DragEdges(HitMove, start, 10, -5), (PictureEdges{10, -5, 109, 44}));
    EXPECT_EQ(DragEdges(HitRight, start, 20, 7), (PictureEdges{0, 0, 119, 49}));
    EXPECT_EQ(DragEdges(HitTopLeft, start, 5, 6), (PictureEdges{5, 6, 99, 49}));
    EXPECT_EQ(DragEdges(HitBottom, start, 9, 1), (PictureEdges{0, 0, 99, 50}));
    // Dragging the right edge far to the left stops at the left edge (width 1).
    EXPECT_EQ(DragEdges(HitRight, start, -500, 0), (PictureEdges{0, 0, 0, 49}));
    // Each edge clamps on its own, so the moved picture collapses to one pixel at the corner of
    // the range.
    EXPECT_EQ(DragEdges(HitMove, start, 40000, -40000),
              (PictureEdges{32767, -32768, 32767, -32768}));
}

class PictureLayoutDialogTest : public DialogEngineTest {
protected:
    void SetUp() override {
        // Frame 320 by 240. Picture 0 is 640 by 240, relatively wider than the frame, and picture
        // 1 is 160 by 120, the frame's shape. Picture 0 is placed at 10, 20..329, 139, that is 320
        // by 120, with border 4.
        LayoutBuilder builder(320, 240);
        builder.AddMorph().AddBitmap(0, 640, 240).AddBitmap(1, 160, 120);
        open(builder.Build());
        SetPictureBounds(0, 0, 10, 20, 329, 139);
        SetPictureDotBorder(0, 0, 4);
        EndEdit();
    }

    // Return after the keys commits the typed text, as a user's Enter would.
    static void type(SpinEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(PictureLayoutDialogTest, OpensOnTheCurrentPlacement) {
    PictureLayoutDialog dialog(0, 0, nullptr);
    EXPECT_EQ(dialog.edges(), (PictureEdges{10, 20, 329, 139}));
    EXPECT_EQ(dialog.field(PictureLayoutDialog::Width)->position(), 320);
    EXPECT_EQ(dialog.field(PictureLayoutDialog::Height)->position(), 120);
    EXPECT_EQ(dialog.field(PictureLayoutDialog::Border)->position(), 4);
    EXPECT_TRUE(dialog.fitButton(0)->isChecked());
    EXPECT_TRUE(dialog.fitButton(1)->isEnabled());
    SaveDialogScreenshot(&dialog, "picture_layout");
    EXPECT_GT(dialog.preview()->paintedScale(), 0.0);

    // The second picture has the frame's aspect: fitting inside and filling coincide.
    PictureLayoutDialog same(0, 1, nullptr);
    EXPECT_FALSE(same.fitButton(1)->isEnabled());
    EXPECT_FALSE(same.fitButton(2)->isEnabled());
}

TEST_F(PictureLayoutDialogTest, TypedEdgesAndSizesKeepTheirPartners) {
    PictureLayoutDialog dialog(0, 0, nullptr);
    dialog.show();
    using F = PictureLayoutDialog;
    // An edge keeps the opposite edge and recomputes the size; a size keeps left or top. Width 100
    // gives right 10 + 99 = 109, top -50 gives height 139 + 50 + 1 = 190, height 10 gives bottom
    // -50 + 9 = -41, and left 11 gives width 109 - 11 + 1 = 99.
    type(dialog.field(F::Right), "5");  // left of the left edge: joins it
    EXPECT_EQ(dialog.field(F::Right)->position(), 10);
    EXPECT_EQ(dialog.field(F::Width)->position(), 1);
    type(dialog.field(F::Width), "100");
    EXPECT_EQ(dialog.field(F::Right)->position(), 109);
    type(dialog.field(F::Top), "-50");
    EXPECT_EQ(dialog.field(F::Height)->position(), 190);
    type(dialog.field(F::Height), "10");
    EXPECT_EQ(dialog.field(F::Bottom)->position(), -41);
    QTest::keyClick(dialog.field(F::Left), Qt::Key_Up);
    EXPECT_EQ(dialog.field(F::Width)->position(), 99);
    // Enter in a field never closes the dialog.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(PictureLayoutDialogTest, FitsFollowTheEngineAndEnableTheirAlignments) {
    PictureLayoutDialog dialog(0, 0, nullptr);
    // The first picture is relatively wider than the frame.
    ASSERT_EQ(ComparePictureAspect(0, 0), 1);
    // For the wider picture, fit 1 leaves the vertical alignments top, centre and bottom; fit 2
    // leaves left, centre and right; fit 3 leaves only centre; fit 0 leaves all nine.
    const struct {
        int fit;
        std::vector<int> enabled;
    } cases[] = {
        {1, {1, 4, 7}},
        {2, {3, 4, 5}},
        {3, {4}},
        {0, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        dialog.fitButton(c.fit)->click();
        std::vector<int> enabled;
        for (int i = 0; i < 9; ++i)
            if (dialog.alignButton(i)->isEnabled()) enabled.push_back(i);
        EXPECT_EQ(enabled, c.enabled) << c.fit;
        // Clicking a fit applies it with alignment 0, 0, so the edges equal the engine's fit
        // rectangle for that alignment.
        PictureEdges expected;
        GetPictureFitRect(0, 0, c.fit, 0, 0, &expected.x1, &expected.y1, &expected.x2,
                          &expected.y2);
        EXPECT_EQ(dialog.edges(), expected) << c.fit;
    }
    dialog.fitButton(1)->click();
    dialog.alignButton(1)->click();  // top
    PictureEdges top;
    // Button 1 maps to horizontal 0, vertical 1 and puts the picture's top on the frame's top.
    GetPictureFitRect(0, 0, 1, 0, 1, &top.x1, &top.y1, &top.x2, &top.y2);
    EXPECT_EQ(dialog.edges(), top);
    EXPECT_EQ(dialog.edges().y1, 0);
}

TEST_F(PictureLayoutDialogTest, DraggingStartsOnlyAfterAPaintAndMovesThePicture) {
    PictureLayoutDialog dialog(0, 0, nullptr);
    PictureLayoutPreview* preview = dialog.preview();
    // Not painted yet: no scale, so no drag.
    QTest::mousePress(preview, Qt::LeftButton, {}, preview->rect().center());
    EXPECT_EQ(preview->dragging(), HitNone);
    QTest::mouseRelease(preview, Qt::LeftButton, {}, preview->rect().center());

    dialog.show();
    dialog.grab();  // paints the preview
    const double scale = preview->paintedScale();
    ASSERT_GT(scale, 0.0);
    const QPoint inside = preview->paintedPicture().center() + preview->contentsRect().topLeft();
    QTest::mousePress(preview, Qt::LeftButton, {}, inside);
    EXPECT_EQ(preview->dragging(), HitMove);
    const int step = static_cast<int>(20 / scale) + 1;
    QTest::mouseMove(preview, inside + QPoint(20, 0));
    QTest::mouseRelease(preview, Qt::LeftButton, {}, inside + QPoint(20, 0));
    // Positive offsets truncate as the preview does, so a 20-pixel move shifts x by trunc(20 /
    // scale) output pixels and leaves y alone.
    const int dx = static_cast<int>(20 / scale);
    EXPECT_LE(dx, step);
    EXPECT_EQ(dialog.edges(), (PictureEdges{10 + dx, 20, 329 + dx, 139}));
    EXPECT_EQ(preview->dragging(), HitNone);
}

TEST_F(PictureLayoutDialogTest, OkWritesOneStepAndCancelNothing) {
    const int steps = GetUndoCount();
    {
        PictureLayoutDialog dialog(0, 0, nullptr);
        // Changed and then cancelled: the undo count must stay where it was.
        dialog.field(PictureLayoutDialog::Left)->setValue(0);
        dialog.reject();
    }
    EXPECT_EQ(GetUndoCount(), steps);
    PictureLayoutDialog dialog(0, 0, nullptr);
    dialog.show();
    type(dialog.field(PictureLayoutDialog::Border), "7");
    SpinEdit* left = dialog.field(PictureLayoutDialog::Left);
    left->setFocus();
    left->selectAll();
    // Typed past the range and never committed: the clamped position is what OK writes.
    QTest::keyClicks(left, "-99999");
    // The committed border and the uncommitted left are written in one step. The right edge stays
    // at 329 because -32768 lies left of it.
    dialog.accept();
    EXPECT_EQ(GetUndoCount(), steps + 1);
    int x1, y1, x2, y2, border;
    GetPictureBounds(0, 0, &x1, &y1, &x2, &y2);
    GetPictureDotBorder(0, 0, &border);
    EXPECT_EQ(x1, -32768);
    EXPECT_EQ(x2, 329);
    EXPECT_EQ(border, 7);
}

}  // namespace
