#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine_globals.h"
#include "engine/document/layout_document.h"
#include "engine/layout_files/layout_writer.h"
#include "engine/model/layout.h"
#include "engine/pictures/morph_properties.h"
#include "engine/pictures/picture_set.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/picture_files.h"

namespace {

using WarpCanvasTest = EngineTest;

Morph& At(int i) {
    return *CurrentLayout()->morphs[i];
}

// A 184 x 100 layout whose warp was saved before its picture was loaded: the dot at 180.5
// lies on the warp's canvas (picture 2), whose frame is the layout's.
std::string UnloadedWarpXml() {
    return "<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><version value=\"3.16\"/>"
           "<size width=\"184\" height=\"100\"/></options><morphs><morph pic1=\"\" type=\"warp\">"
           "<dots><dot x1=\"10\" y1=\"20\" x2=\"180.5\" y2=\"50\"/></dots></morph></morphs>"
           "</ilos_tavrolin_layout>";
}

TEST_F(WarpCanvasTest, AWarpWithoutItsPictureRescalesFromItsRealFrame) {
    ASSERT_EQ(OpenLayoutFromText(UnloadedWarpXml().c_str()), 0);
    int width = 0, height = 0;
    GetBitmapSizeOr320x240(At(0).Pictures[1].Bitmap.get(), &width, &height);
    ASSERT_NE(At(0).Pictures[1].Bitmap, nullptr);
    EXPECT_EQ(184, width);
    EXPECT_EQ(100, height);
    EXPECT_EQ(1, At(0).Pictures[1].CanvasStale);
    const std::string opened = LayoutToXml(*CurrentLayout());

    // Size changes, their undo and redo.
    ASSERT_EQ(SetLayoutSize(368, 100), 0);
    EndEdit();
    EXPECT_EQ(361.5f, At(0).Dots[0].X[1]);
    PerformUndo(0);
    EXPECT_EQ(180.5f, At(0).Dots[0].X[1]);
    EXPECT_EQ(LayoutToXml(*CurrentLayout()), opened);
    PerformRedo(0);
    EXPECT_EQ(361.5f, At(0).Dots[0].X[1]);
    PerformUndo(0);

    // Drawing picture 2 instead: picture 2's dots leave the 184-wide canvas for the 320-wide
    // empty picture; picture 1's dots go from the 320-wide picture onto the canvas.
    ASSERT_EQ(SetMorphDrawPicture(0, 0, 0), 0);
    EndEdit();
    EXPECT_EQ(0, At(0).WarpTargetSide());
    EXPECT_EQ(ScalePosition(180.5f, 184, 320), At(0).Dots[0].X[1]);
    EXPECT_EQ(ScalePosition(10.0f, 320, 184), At(0).Dots[0].X[0]);
    PerformUndo(0);
    EXPECT_EQ(LayoutToXml(*CurrentLayout()), opened);
    EXPECT_EQ(IsLayoutUnchanged(), 1);
}

TEST_F(WarpCanvasTest, APictureThatChangesTheOutputSizeRefitsTheOtherWarps) {
    ScratchFolder folder("warp_canvas");
    const std::string picture = WriteTestPng(folder / "p.png", 160, 120);
    ASSERT_EQ(NewLayout(0), 0);
    LayoutBuilder builder;
    builder.AddMorph().AddMorph(MorphTypeWarp).AddDot(20, 20, 300.5f, 200.5f);
    Engine().CurrentLayout = builder.Build();
    At(1).EnsureWarpCanvas();
    const std::string before = LayoutToXml(*CurrentLayout());
    // 320 x 240 is the natural size without pictures; the picture makes it 160 x 120.
    ASSERT_EQ(LoadPicture(0, 0, picture.c_str(), nullptr), 0);
    EndEdit();
    int width = 0, height = 0;
    GetLayoutSize(&width, &height);
    ASSERT_EQ(160, width);
    EXPECT_EQ(150.0f, At(1).Dots[0].X[1]);
    EXPECT_EQ(100.0f, At(1).Dots[0].Y[1]);
    GetBitmapSizeOr320x240(At(1).Pictures[1].Bitmap.get(), &width, &height);
    EXPECT_EQ(160, width);
    PerformUndo(0);
    EXPECT_EQ(LayoutToXml(*CurrentLayout()), before);
}

}  // namespace
