/*
 * Tests the morph property getters and setters on layouts built in memory or opened from text: how
 * each setter cleans its value, where linked morphs store shared values, how a composite's key
 * frame follows its amount, how huge bounds are clamped, fit rectangles, zoom, movie times, and
 * how setters merge into undo steps. Each test builds a layout with LayoutBuilder and installs it
 * through Open, so every later call acts on that layout. It then calls the C-style functions and
 * checks their results through the getters or directly in the Morph fields via At. Some tests
 * install a movie-frame callback to record which times the engine reads.
 */
#include "engine/pictures/morph_properties.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/document/layout_document.h"
#include "engine/model/layout.h"
#include "engine/timeline/key_frames.h"
#include "engine/timeline/morph_list.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

namespace {

class MorphPropertiesTest : public EngineTest {
protected:
    void Open(LayoutBuilder& builder) { Engine().CurrentLayout = builder.Build(); }
    // Indexes the current layout without a bounds check, so tests pass only morph numbers they
    // built.
    Morph& At(int i) { return *CurrentLayout()->morphs[i]; }
};

using IntSetter = int (*)(int, int);
using IntGetter = int (*)(int, int*);

// Each case names a setter, its getter, the value passed and the value expected back after
// cleaning, and each switch follows its own rule: DrawDots stores 2 as 0 while Smooth stores 5 as
// 1. Opacity 300 comes back as 44, -1 as 255 and 256 as 0, which is the low byte of each. DotSize
// stores both 4 and 11 as 5 but keeps 9, and LineSize stores both 0 and 6 as 1 but keeps 5.
TEST_F(MorphPropertiesTest, DrawingOptionCleaning) {
    struct Case {
        IntSetter set;
        IntGetter get;
        int given;
        int stored;
    };
    const Case cases[] = {
        {SetMorphDrawDots, GetMorphDrawDots, 2, 0},
        {SetMorphDrawDots, GetMorphDrawDots, 1, 1},
        {SetMorphDrawLines, GetMorphDrawLines, -1, 0},
        {SetMorphDrawTriangles, GetMorphDrawTriangles, 1, 1},
        {SetMorphSmooth, GetMorphSmooth, 5, 1},
        {SetMorphSmooth, GetMorphSmooth, 0, 0},
        {SetMorphDotScheme, GetMorphDotScheme, 6, 6},
        {SetMorphDotScheme, GetMorphDotScheme, 7, 0},
        {SetMorphDotOpacity, GetMorphDotOpacity, 300, 44},
        {SetMorphDotStyle, GetMorphDotStyle, 10, 10},
        {SetMorphDotStyle, GetMorphDotStyle, 11, 0},
        {SetMorphDotSize, GetMorphDotSize, 4, 5},
        {SetMorphDotSize, GetMorphDotSize, 11, 5},
        {SetMorphDotSize, GetMorphDotSize, 9, 9},
        {SetMorphDotsInPictures, GetMorphDotsInPictures, 3, 1},
        {SetMorphLineScheme, GetMorphLineScheme, 2, 0},
        {SetMorphLineOpacity, GetMorphLineOpacity, -1, 255},
        {SetMorphLineSize, GetMorphLineSize, 0, 1},
        {SetMorphLineSize, GetMorphLineSize, 6, 1},
        {SetMorphLineSize, GetMorphLineSize, 5, 5},
        {SetMorphLinesInPictures, GetMorphLinesInPictures, 0, 0},
        {SetMorphTriangleScheme, GetMorphTriangleScheme, 1, 1},
        {SetMorphTriangleOpacity, GetMorphTriangleOpacity, 256, 0},
        {SetMorphTriangleSize, GetMorphTriangleSize, 3, 3},
        {SetMorphTrianglesInPictures, GetMorphTrianglesInPictures, 7, 1},
        {SetMorphHideCornerDots, GetMorphHideCornerDots, 9, 1},
    };
    LayoutBuilder builder;
    // One head and two linked morphs form one link group of three, so a value set through any
    // member is read back the same through all of them.
    builder.AddMorph().AddMorph(MorphTypeLinked).AddMorph(MorphTypeLinked);
    Open(builder);
    // All cases share one layout, so each case overwrites what an earlier case stored for the same
    // option.
    for (const Case& c : cases) {
        // Set through the second member of the group; every member reads the head's value.
        EXPECT_EQ(0, c.set(1, c.given));
        for (int morph = 0; morph < 3; ++morph) {
            // The sentinel makes a getter that leaves its output untouched fail the comparison.
            int value = -99;
            EXPECT_EQ(0, c.get(morph, &value));
            EXPECT_EQ(c.stored, value) << "given " << c.given;
        }
    }
    int value = 0;
    // Morph 3 lies past the three morphs and -1 lies below them, and both give 2.
    EXPECT_EQ(2, SetMorphDotSize(3, 5));
    EXPECT_EQ(2, GetMorphDotSize(-1, &value));
    // The view switches widen the changed range to the whole group.
    Engine().ChangedMorphRange = MorphRange{};
    // Setting through the last member, morph 2, still makes the range start at 0, the head.
    SetMorphDotsInPictures(2, 1);
    EXPECT_EQ(0, Engine().ChangedMorphRange.first);
    EXPECT_EQ(2, Engine().ChangedMorphRange.last);
    // With no layout loaded, setters return 4.
    Engine().CurrentLayout.reset();
    EXPECT_EQ(4, SetMorphDotSize(0, 5));
}

TEST_F(MorphPropertiesTest, Colours) {
    LayoutBuilder builder;
    builder.AddMorph();
    Open(builder);
    // Colours are stored packed as 0xRRGGBB with each channel cut to its low byte, so 0x112 keeps
    // 0x12 and -1 becomes 0xFF, giving 0x12FF34.
    EXPECT_EQ(0, SetMorphDotColor(0, 0x112, -1, 0x34));
    EXPECT_EQ(0x12FF34, At(0).Options.DotColor);
    int r = 0, g = 0, b = 0;
    EXPECT_EQ(0, GetMorphDotColor(0, &r, &g, &b));
    EXPECT_EQ(0x12, r);
    EXPECT_EQ(0xFF, g);
    EXPECT_EQ(0x34, b);
    EXPECT_EQ(0, SetMorphBackgroundColor(0, 1, 2, 3));
    EXPECT_EQ(0x010203, At(0).Options.BackgroundColor);
    EXPECT_EQ(0, SetMorphLineColor(0, 255, 0, 0));
    EXPECT_EQ(0, SetMorphTriangleColor(0, 0, 0, 255));
    EXPECT_EQ(0, GetMorphTriangleColor(0, &r, &g, &b));
    EXPECT_EQ(255, b);
}

TEST_F(MorphPropertiesTest, OwnOptions) {
    LayoutBuilder builder;
    // Morph 2 is a composite with one key frame at 5000, which the amount tests move.
    builder.AddMorph().AddMorph(MorphTypeLinked).AddMorph(MorphTypeComposite).AddKeyFrame(5000);
    Open(builder);
    // A frame count of 0 or less falls back to 15, while positive counts are stored as given.
    const struct { int given, stored; } frames[] = {{0, 15}, {-5, 15}, {30, 30}, {1, 1}};
    for (const auto& f : frames) {
        EXPECT_EQ(0, SetMorphFrames(0, f.given));
        EXPECT_EQ(f.stored, At(0).Options.Frames);
    }
    // A composite stores 1 frame whatever count is asked for.
    EXPECT_EQ(0, SetMorphFrames(2, 40));
    EXPECT_EQ(1, At(2).Options.Frames);

    // A linked morph's start picture is the previous morph's end picture.
    EXPECT_EQ(0, SetMorphHoldFrames(1, 0, 4));
    // Side 0 of linked morph 1 is picture 2 of morph 0, so the value lands in morph 0's
    // HoldFrames[1].
    EXPECT_EQ(4, At(0).Options.HoldFrames[1]);
    int value = 0;
    EXPECT_EQ(0, GetMorphHoldFrames(1, 0, &value));
    EXPECT_EQ(4, value);
    // Negative hold frames are stored as 0.
    EXPECT_EQ(0, SetMorphHoldFrames(1, 1, -3));
    EXPECT_EQ(0, At(1).Options.HoldFrames[1]);
    // Side 2 is out of range and gives 2.
    EXPECT_EQ(2, SetMorphHoldFrames(1, 2, 1));
    EXPECT_EQ(0, SetMorphDrawPicture(0, 0, 7));
    EXPECT_EQ(1, At(0).Options.DrawPicture[0]);
    EXPECT_EQ(0, SetMorphDrawPicture(0, 0, 0));
    EXPECT_EQ(0, At(0).Options.DrawPicture[0]);

    float percent = 0;
    // An amount of 150 is stored as 50.
    EXPECT_EQ(0, SetMorphCompositeAmount(2, 150.0f));
    EXPECT_EQ(50.0f, At(2).Options.CompositeAmount);
    // The key frame location is the amount times 100, so 25 moves it from 5000 to 2500.
    EXPECT_EQ(0, SetMorphCompositeAmount(2, 25.0f));
    EXPECT_EQ(0, GetMorphCompositeAmount(2, &percent));
    EXPECT_EQ(25.0f, percent);
    ASSERT_EQ(1u, At(2).KeyFrames.size());
    // Both the map key and the key frame's own Location move, so the two stay equal.
    EXPECT_EQ(2500, At(2).KeyFrames.begin()->first);
    EXPECT_EQ(2500, At(2).KeyFrames.begin()->second.Location);
    // A morph without a key frame at its amount only stores the value.
    EXPECT_EQ(0, SetMorphCompositeAmount(0, 75.0f));
    EXPECT_TRUE(At(0).KeyFrames.empty());
}

TEST_F(MorphPropertiesTest, TheLastDrawSwitchOfAMorphStaysOn) {
    // A morph that draws nothing cannot be saved as such: reading it draws both pictures.
    LayoutBuilder builder;
    builder.AddMorph().AddMorph(MorphTypeLinked);
    Open(builder);
    int on = -1;
    EXPECT_EQ(0, SetMorphDrawPicture(1, 1, 0));
    EXPECT_EQ(0, SetMorphDrawPicture(0, 0, 0));
    // Linked morph 1's side 0 is picture 2 of morph 0, and with morph 0's picture 1 already off it
    // is morph 0's last switch on, so it stays on although the call returns 0.
    EXPECT_EQ(0, SetMorphDrawPicture(1, 0, 0));  // picture 2 of morph 0: its last switch
    EXPECT_EQ(0, GetMorphDrawPicture(0, 1, &on));
    EXPECT_EQ(1, on);
    // Turning dots on for the group gives morph 0 another switch, so its picture 2 can now go off.
    EXPECT_EQ(0, SetMorphDrawDots(1, 1));
    EXPECT_EQ(0, SetMorphDrawPicture(0, 1, 0));
    EXPECT_EQ(0, GetMorphDrawPicture(0, 1, &on));
    EXPECT_EQ(0, on);
    EXPECT_EQ(0, SetMorphDrawDots(0, 0));  // the group's only switch left on
    // Reading through morph 1 shows that the group's head kept the value.
    EXPECT_EQ(0, GetMorphDrawDots(1, &on));
    EXPECT_EQ(1, on);
}

TEST_F(MorphPropertiesTest, OnlyACompositeKeepsOneKeyFrameAtItsAmount) {
    // These calls go through the engine's own editing entry points, and each EndEdit closes the
    // current undo group.
    ASSERT_EQ(0, NewLayout(0));
    ASSERT_EQ(0, InsertMorph(1, MorphTypeComposite));
    EndEdit();
    // Plain morph 0 gets a key frame at 5000, so the loop below can show that the amount leaves it
    // where it is.
    ASSERT_EQ(0, CreateKeyFrame(0, -1, 50.0f));
    EndEdit();
    // A composite refuses a second key frame and the deletion of its only one.
    EXPECT_EQ(7, CreateKeyFrame(1, -1, 20.0f));
    EXPECT_EQ(7, CreateKeyFrameAtFrame(1, -1, 0));
    EXPECT_EQ(7, DeleteKeyFrame(1, -1, 5000));
    EXPECT_EQ(0, CreateKeyFrame(1, -1, 50.0f));  // the one it has: nothing to do
    EXPECT_EQ(1u, At(1).KeyFrames.size());
    // The amount moves the composite's key frame, never a plain morph's.
    const int undoBefore = GetUndoCount();
    for (int morph : {0, 1}) {
        EXPECT_EQ(0, SetMorphCompositeAmount(morph, 30.0f));
        EndEdit();
    }
    EXPECT_EQ(1u, At(0).KeyFrames.count(5000));
    EXPECT_EQ(1u, At(1).KeyFrames.count(3000));
    // The argument is one less than the steps taken since undoBefore, since elsewhere in these
    // tests PerformUndo(0) undoes a single step.
    PerformUndo(GetUndoCount() - undoBefore - 1);
    EXPECT_EQ(1u, At(0).KeyFrames.count(5000));
    EXPECT_EQ(1u, At(1).KeyFrames.count(5000));
    // Redo with -1 brings back the state after both amount edits.
    PerformRedo(-1);
    EXPECT_EQ(1u, At(0).KeyFrames.count(5000));
    EXPECT_EQ(1u, At(1).KeyFrames.count(3000));
    // After the round trip the whole layout still passes its own invariant check.
    EXPECT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
}

// Every dot and key dot of a morph lies inside the clamp range, so nothing wrapped.
::testing::AssertionResult NoDotWrapped(const Morph& morph) {
    // A value made infinite, NaN or wrapped by integer overflow lands far beyond three times the
    // largest picture coordinate.
    auto sane = [](float v) {
        return std::isfinite(v) && std::fabs(v) <= 3.0f * MaxPictureCoordinate;
    };
    for (const Dot& dot : morph.Dots)
        for (float v : {dot.X[0], dot.Y[0], dot.X[1], dot.Y[1]})
            if (!sane(v)) return ::testing::AssertionFailure() << "dot at " << v;
    // The morph itself and each of its two pictures keep separate key frames, and all three are
    // checked.
    for (int side : {MorphSide, 0, 1})
        for (const auto& [location, keyFrame] : morph.KeyFramesOf(side))
            for (const KeyDot& keyDot : keyFrame.KeyDots)
                if (!sane(keyDot.X) || !sane(keyDot.Y))
                    return ::testing::AssertionFailure()
                           << "key dot at " << keyDot.X << ", " << keyDot.Y;
    return ::testing::AssertionSuccess();
}

TEST_F(MorphPropertiesTest, HugeBoundsAndBordersAreClampedBeforeArithmetic) {
    struct Case {
        int x1, y1, x2, y2, border;
    };
    // The cases mix INT_MIN and INT_MAX in corners and borders, where subtracting or adding them
    // would overflow if done before clamping.
    const Case cases[] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0},
        {0, 0, INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX - 1, INT_MAX - 1, INT_MAX},
        {-5, -5, 100, 100, INT_MIN},
    };
    for (const Case& c : cases) {
        // A fresh layout for each case keeps one case's clamping from hiding another's.
        LayoutBuilder builder;
        builder.AddMorph().AddDot(10, 20, 30, 40).AddKeyFrame(5000).AddKeyDot(20, 30);
        Open(builder);
        // Picture bounds and dot borders are the setters whose arithmetic on the input could
        // overflow.
        EXPECT_EQ(0, SetPictureBounds(0, 1, c.x1, c.y1, c.x2, c.y2));
        EXPECT_EQ(0, SetPictureDotBorder(0, 0, c.border));
        EXPECT_EQ(0, SetPictureDotBorder(0, 1, c.border));
        EXPECT_TRUE(NoDotWrapped(At(0))) << c.x1 << " " << c.border;
        EXPECT_LE(std::abs(At(0).Options.X2[1]), MaxPictureCoordinate);
        EXPECT_LE(At(0).Options.DotBorder[1], MaxPictureCoordinate);
        EXPECT_EQ(10.0f, At(0).Dots[0].X[0]);  // a larger border moves no dot
    }
    // The same values from a file.
    const std::string xml =
        "<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><size width=\"320\" "
        "height=\"240\"/></options><morphs><morph><options><pic2_boundries x1=\"-2147483648\" "
        "y1=\"0\" x2=\"2147483647\" y2=\"2147483647\"/><dotborder pic1=\"2147483647\" "
        "pic2=\"2147483647\"/></options><dots><dot x1=\"10\" y1=\"20\" x2=\"30\" y2=\"40\"/>"
        "</dots><keyframes><keyframe location=\"50\"><keydot x=\"20\" y=\"30\"/></keyframe>"
        "</keyframes></morph></morphs></ilos_tavrolin_layout>";
    // The same extreme values go through the file loader, which must clamp them the same way.
    ASSERT_EQ(0, OpenLayoutFromText(xml.c_str()));
    EXPECT_TRUE(NoDotWrapped(At(0)));
    // Out-of-range corners and borders from the file end up at exactly MaxPictureCoordinate.
    EXPECT_EQ(MaxPictureCoordinate, At(0).Options.X2[1]);
    EXPECT_EQ(MaxPictureCoordinate, At(0).Options.DotBorder[0]);
}

TEST_F(MorphPropertiesTest, BoundsAndBorder) {
    LayoutBuilder builder;
    builder.AddMorph().AddBitmap(0, 333, 250);
    Open(builder);
    // Swapped corners are stored in order, so (100, 80, 10, 20) reads back as (10, 20, 100, 80).
    EXPECT_EQ(0, SetPictureBounds(0, 0, 100, 80, 10, 20));
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(0, GetPictureBounds(0, 0, &x1, &y1, &x2, &y2));
    EXPECT_EQ((std::vector<int>{10, 20, 100, 80}), (std::vector<int>{x1, y1, x2, y2}));
    // A negative border is stored as 0.
    EXPECT_EQ(0, SetPictureDotBorder(0, 0, -4));
    EXPECT_EQ(0, At(0).Options.DotBorder[0]);
    EXPECT_EQ(0, SetPictureDotBorder(0, 0, 5));
    int border = 0;
    EXPECT_EQ(0, GetPictureDotBorder(0, 0, &border));
    EXPECT_EQ(5, border);
    EXPECT_EQ(0, Engine().ChangedMorphRange.first);
    // At 50 percent, the 333 by 250 bitmap zooms to 166 by 125 (166.5 cut down), and border 5
    // zooms to 2.
    EXPECT_EQ(0, SetPictureZoom(0, 0, -1, 50.0f));
    EXPECT_EQ(166, At(0).Pictures[0].ZoomedWidth);
    EXPECT_EQ(125, At(0).Pictures[0].ZoomedHeight);
    EXPECT_EQ(2, At(0).Pictures[0].ZoomedBorder);
    int width = 0, height = 0;
    // The view size adds the zoomed border on both sides: 166 + 4 = 170 and 125 + 4 = 129.
    EXPECT_EQ(0, GetPictureViewSize(0, 0, -1, &width, &height));
    EXPECT_EQ(170, width);
    EXPECT_EQ(129, height);
    // A refused zoom returns 2 and leaves the stored zoom at 50.
    EXPECT_EQ(2, SetPictureZoom(0, 0, 2500, 200.0f));
    EXPECT_EQ(50.0f, At(0).Pictures[0].Zoom);
    EXPECT_EQ(2, SetPictureZoom(0, -1, 2500, 200.0f));
    EXPECT_EQ(2, SetPictureZoom(0, 2, -1, 200.0f));
    // Morph 1 does not exist in this layout.
    EXPECT_EQ(2, GetPictureViewSize(1, 0, -1, &width, &height));
}

TEST_F(MorphPropertiesTest, FitRectangles) {
    struct Case {
        int pictureWidth, pictureHeight, fit, hAlign, vAlign;
        int x1, y1, x2, y2;
    };
    // Output corners span 0..319 by 0..239. Fit 1 scales 200x400 to 120x240; align 0 centres it at
    // x 100..219, 1 sets it at 0..119 and 2 at 200..319. Fit 2 scales it to 320x640, centred at y
    // -200..439. Fit 0 keeps 200x400, so hAlign 2 gives x 120..319 and vAlign 1 gives y 0..399.
    // Fit 3 stretches it over the whole area.
    const Case cases[] = {
        {640, 480, 1, 0, 0, 0, 0, 319, 239},    {200, 400, 1, 0, 0, 100, 0, 219, 239},
        {200, 400, 1, 1, 1, 0, 0, 119, 239},    {200, 400, 1, 2, 2, 200, 0, 319, 239},
        {200, 400, 2, 0, 0, 0, -200, 319, 439}, {200, 400, 0, 2, 1, 120, 0, 319, 399},
        {200, 400, 3, 0, 0, 0, 0, 319, 239},
    };
    for (const Case& c : cases) {
        LayoutBuilder builder;
        builder.AddMorph().AddBitmap(1, c.pictureWidth, c.pictureHeight);
        Open(builder);
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        EXPECT_EQ(0, GetPictureFitRect(0, 1, c.fit, c.hAlign, c.vAlign, &x1, &y1, &x2, &y2));
        EXPECT_EQ((std::vector<int>{c.x1, c.y1, c.x2, c.y2}), (std::vector<int>{x1, y1, x2, y2}))
            << c.pictureWidth << "x" << c.pictureHeight << " fit " << c.fit;
    }
    LayoutBuilder builder;
    // The two pictures differ in width by one pixel, and only picture 2 has a file.
    builder.AddMorph().AddBitmap(0, 400, 300).AddBitmap(1, 401, 300);
    builder.CurrentMorph().Pictures[1].PicturePath = "x.png";
    builder.AddMorph(MorphTypeWarp);
    builder.CurrentMorph().Pictures[0].PicturePath = "w.png";
    Open(builder);
    EXPECT_EQ(0, ComparePictureAspect(0, 0));
    EXPECT_EQ(1, ComparePictureAspect(0, 1));
    // A missing morph gives 0 here, not the error code 2 that getters return.
    EXPECT_EQ(0, ComparePictureAspect(5, 1));
    EXPECT_EQ(0, HasPictureFile(0, 0));
    EXPECT_EQ(1, HasPictureFile(0, 1));
    EXPECT_EQ(1, HasPictureFile(1, 1));  // a warp answers for its first picture
    EXPECT_EQ(0, HasPictureFile(1, 2));
}

struct FrameReader {
    // The callback lambda captures nothing and reaches this list through the static member.
    static inline std::vector<double> reads;
    static void Install() {
        // Clearing on install keeps reads from earlier tests out of the list.
        reads.clear();
        SetReadMovieFrameCallback(
            [](MovieHandle, double seconds, unsigned int*) { reads.push_back(seconds); });
    }
};

TEST_F(MorphPropertiesTest, MovieTimesFollowFramesAndStart) {
    LayoutBuilder builder;
    builder.AddMorph().AddBitmap(1, 8, 8);
    // With 30 frames, start 1.0 and movie time 2.0, the movie sits 1.0 past its start.
    builder.CurrentOptions().Frames = 30;
    builder.CurrentOptions().MovieStartTime[1] = 1.0f;
    MorphPicture& picture = builder.CurrentMorph().Pictures[1];
    picture.IsMovie = 1;
    picture.Movie = reinterpret_cast<MovieHandle>(0x99);
    picture.MovieTime = 2.0;
    Open(builder);
    RecordingCallbacks host;
    FrameReader::Install();
    // Frames double: the movie's offset from its start doubles too.
    EXPECT_EQ(0, SetMorphFrames(0, 60));
    EXPECT_EQ(3.0, At(0).Pictures[1].MovieTime);
    // Exactly one frame is read, at the new time.
    EXPECT_EQ(std::vector<double>{3.0}, FrameReader::reads);
    // A new start keeps the offset from the start.
    EXPECT_EQ(0, SetInputMovieStartTime(0, 1, 4.0f));
    EXPECT_EQ(6.0, At(0).Pictures[1].MovieTime);
    float start = 0;
    EXPECT_EQ(0, GetInputMovieStartTime(0, 1, &start));
    EXPECT_EQ(4.0f, start);
    At(0).Pictures[1].Movie = nullptr;  // the fake handle must not reach CloseMovie
}

}  // namespace

namespace {

TEST_F(MorphPropertiesTest, SettersMergeIntoOneUndoStep) {
    LayoutBuilder builder;
    builder.AddMorph().AddMorph(MorphTypeLinked).AddBitmap(1, 40, 30);
    Open(builder);
    SetPictureZoom(1, 1, -1, 100.0f);  // zoomed sizes as a load leaves them
    const Layout before(*CurrentLayout());
    // These three setters are all called before one EndEdit, so they form a single undo step.
    SetMorphDotSize(1, 3);
    SetMorphDotSize(1, 7);
    SetMorphHoldFrames(1, 0, 4);
    EndEdit();
    const Layout after(*CurrentLayout());
    EXPECT_EQ(1, GetUndoCount());
    // Bounds set twice and the border make the second step.
    SetPictureBounds(1, 1, 0, 0, 10, 10);
    SetPictureBounds(1, 1, 5, 5, 20, 20);
    SetPictureDotBorder(1, 1, 3);
    EndEdit();
    EXPECT_EQ(2, GetUndoCount());
    SetMorphDotsInPictures(0, 0);  // a view switch: no undo
    EndEdit();
    EXPECT_EQ(2, GetUndoCount());
    // This switch is left without EndEdit, and laidOut captures the layout with it applied.
    SetMorphDotsInPictures(0, 1);
    const Layout laidOut(*CurrentLayout());
    // Each PerformUndo(0) undoes one step: first the bounds and border, then the dot sizes and
    // hold frames.
    PerformUndo(0);
    EXPECT_TRUE(LayoutsDeepEqual(after, *CurrentLayout()));
    PerformUndo(0);
    EXPECT_TRUE(LayoutsDeepEqual(before, *CurrentLayout()));
    // Two redos return to the state captured in laidOut.
    PerformRedo(0);
    PerformRedo(0);
    EXPECT_TRUE(LayoutsDeepEqual(laidOut, *CurrentLayout()));
}

TEST_F(MorphPropertiesTest, FrameCountUndoKeepsMovieOffsets) {
    LayoutBuilder builder;
    builder.AddMorph().AddBitmap(1, 8, 8);
    builder.CurrentOptions().MovieStartTime[1] = 1.0f;
    MorphPicture& picture = builder.CurrentMorph().Pictures[1];
    picture.IsMovie = 1;
    picture.MovieTime = 2.0;
    Open(builder);
    // The default 15 frames double to 30, so the offset of 1.0 from the start grows to 2.0 and the
    // time to 3.0.
    SetMorphFrames(0, 30);
    EndEdit();
    EXPECT_EQ(3.0, At(0).Pictures[1].MovieTime);
    PerformUndo(0);
    // Undo restores both the frame count and the movie time.
    EXPECT_EQ(15, At(0).Options.Frames);
    EXPECT_EQ(2.0, At(0).Pictures[1].MovieTime);
    PerformRedo(0);
    EXPECT_EQ(3.0, At(0).Pictures[1].MovieTime);
    // The frame rate scales the offset from the start the same way, and so does its undo.
    EXPECT_EQ(0, SetFrameRate(30.0f));
    EndEdit();
    EXPECT_EQ(2.0, At(0).Pictures[1].MovieTime);
    PerformUndo(0);
    EXPECT_EQ(3.0, At(0).Pictures[1].MovieTime);
}

// The callback lambda captures nothing, so it records into this global.
std::vector<double> g_framesRead;

TEST_F(MorphPropertiesTest, FrameRateChangeAndItsUndoReadTheFrameShown) {
    LayoutBuilder builder;
    // No start time is set, so the whole movie time of 2.0 is the offset that the rate scales.
    builder.AddMorph(MorphTypeWarp).AddBitmap(0, 8, 8);
    MorphPicture& picture = builder.CurrentMorph().Pictures[0];
    picture.IsMovie = 1;
    picture.MovieTime = 2.0;
    // A static int gives the handle real storage that outlives the test body.
    static int movie = 0;
    picture.Movie = &movie;
    Open(builder);
    g_framesRead.clear();
    SetReadMovieFrameCallback(
        [](MovieHandle, double seconds, unsigned int*) { g_framesRead.push_back(seconds); });
    // Clearing the flag first lets the test see the rate change set it.
    At(0).Pictures[1].CanvasStale = 0;
    EXPECT_EQ(0, SetFrameRate(30.0f));
    EndEdit();
    EXPECT_EQ(1.0, At(0).Pictures[0].MovieTime);
    EXPECT_EQ(1, At(0).Pictures[1].CanvasStale);  // the warp's canvas shows the new frame
    PerformUndo(0);
    EXPECT_EQ(2.0, At(0).Pictures[0].MovieTime);
    PerformRedo(0);
    // One frame read each for the change, its undo and its redo, in that order.
    EXPECT_EQ((std::vector<double>{1.0, 2.0, 1.0}), g_framesRead);
    At(0).Pictures[0].Movie = nullptr;  // not the host's: nothing to close
}

}  // namespace
