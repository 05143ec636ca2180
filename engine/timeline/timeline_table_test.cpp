/*
 * Drives the timeline table through the engine's query functions on layouts built in the test. It
 * covers the engine flags, the answers with no layout open, which columns each morph type and flag
 * gives, the pixel layout of a link group, and stepping through a morph's stops. The fixture's
 * Columns reads the whole strip as (morph, picture, location, frame) rows, so whole strips can be
 * compared at once. A standalone test checks the fast placement of transition frames on very long
 * morphs against a walk over every frame. The last test rebuilds a layout of twenty million frames
 * per morph.
 */
#include "engine/timeline/timeline_table.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

namespace {

class TimelineTableTest : public EngineTest {
protected:
    // Replaces the engine's layout directly, with no table rebuild and no host call; the tests
    // call Rebuild or a flag setter before they read columns.
    void Open(LayoutBuilder& builder) { Engine().CurrentLayout = builder.Build(); }

    // Keys are not visible through the API, so columns are read as (picture, location, frame)
    // with their morph.
    struct Column {
        int morph, picture, location, frame;
        bool operator==(const Column&) const = default;
    };
    std::vector<Column> Columns() {
        std::vector<Column> columns;
        for (int i = 0; i < GetTimelineColumnCount(); ++i) {
            Column c{};
            // Every index below the count must answer 0; the column is pushed even when it does
            // not, so a size check still counts it.
            EXPECT_EQ(0, GetTimelineColumn(i, &c.morph, &c.picture, &c.location, &c.frame));
            columns.push_back(c);
        }
        return columns;
    }
};

// The fixture has started the engine: morph frames start off, key frames on, and the thumbnail
// size is 0 before any layout pass. Shutting down clears the key-frame flag and starting again
// sets it.
TEST_F(TimelineTableTest, FlagsStartAndStopWithTheEngine) {
    EXPECT_EQ(0, GetShowMorphFrames());
    EXPECT_EQ(1, GetShowKeyFrames());
    EXPECT_EQ(0, GetTimelineThumbnailSize());
    ShutdownEngine();
    EXPECT_EQ(0, GetShowKeyFrames());
    InitEngine();
    EXPECT_EQ(1, GetShowKeyFrames());
}

// With no layout open, the queries that name a morph or column answer 4 and the counts are 0;
// LayoutTimelineColumns accepts null arrays and writes nothing, so total keeps its 77.
TEST_F(TimelineTableTest, QueriesWithoutLayout) {
    int type = 0, morph = 0, picture = 0, location = 0, frame = 0;
    EXPECT_EQ(0, GetMorphCount());
    EXPECT_EQ(4, GetMorphType(0, &type));
    EXPECT_EQ(0, GetTimelineColumnCount());
    EXPECT_EQ(4, GetTimelineColumn(0, &morph, &picture, &location, &frame));
    EXPECT_EQ(4, FindNextKeyFrame(0, &picture, &location));
    int total = 77;
    LayoutTimelineColumns(40, 4, 64, &total, nullptr, nullptr);
    EXPECT_EQ(77, total);
    EXPECT_EQ(0, GetTimelineThumbnailSize());
}

// Each morph gives 15 columns, frames 0 to 14. Morph 0 puts frame k at k × 10000 / 14, so frame 0
// shares location 0 with the start picture and frame 14 shares 10000 with the end picture. The
// linked morph puts it at (k + 1) × 10000 / 15: frame 0 lands at 667, there is no start-picture
// column, and frame 14 lands on the end picture at 10000.
TEST_F(TimelineTableTest, MorphFramesFallOnPictureColumns) {
    LayoutBuilder builder;
    builder.AddMorph().AddMorph(MorphTypeLinked);
    Open(builder);
    RecordingCallbacks host;
    SetShowMorphFrames(1);
    // Turning the flag on asks the host for exactly one refresh.
    EXPECT_EQ(std::vector<std::string>{"RefreshViews(2,0,0,0)"}, host.calls);
    std::vector<Column> columns = Columns();
    ASSERT_EQ(30u, columns.size());
    EXPECT_EQ((Column{0, 0, -1, 0}), columns[0]);
    EXPECT_EQ((Column{0, -1, -1, 7}), columns[7]);
    EXPECT_EQ((Column{0, 1, -1, 14}), columns[14]);
    EXPECT_EQ((Column{1, -1, -1, 0}), columns[15]);
    EXPECT_EQ((Column{1, 1, -1, 14}), columns[29]);
}

TEST_F(TimelineTableTest, KeyFrameColumns) {
    LayoutBuilder builder;
    builder.AddMorph().AddKeyFrame(5000).AddKeyFrame(2500);
    Open(builder);
    SetShowMorphFrames(1);
    SetShowKeyFrames(0);
    // Without key-frame columns, 5000 labels the column of frame 7; 2500 lies between frames.
    std::vector<Column> columns = Columns();
    ASSERT_EQ(15u, columns.size());
    // Frame 7 lies at 7 × 10000 / 14 = 5000 exactly, so that key frame shares its column; frames 3
    // and 4 lie at 2143 and 2857, leaving 2500 without one.
    EXPECT_EQ((Column{0, -1, 5000, 7}), columns[7]);
    SetShowKeyFrames(1);
    columns = Columns();
    ASSERT_EQ(16u, columns.size());
    // Key-frame columns add one for 2500 only, since 5000 already has one: 16 columns. 2500
    // follows the frames at 0, 714, 1429 and 2143, so it is index 4.
    EXPECT_EQ((Column{0, -1, 2500, -1}), columns[4]);
}

TEST_F(TimelineTableTest, ColumnsByMorphType) {
    struct Case {
        int type;
        int frames;
        int showFrames;
        std::vector<Column> expected;
    };
    // In every case the picture columns report frame 0, whether morph frames are shown or not. The
    // warp has no end-picture column. A single-frame composite with frames shown adds a column
    // holding frame 0 alone between its two pictures.
    const Case cases[] = {
        {MorphTypeMorph, 1, 1, {{0, 0, -1, 0}, {0, 1, -1, 0}}},
        {MorphTypeWarp, 15, 0, {{0, 0, -1, 0}}},
        {MorphTypeComposite, 1, 0, {{0, 0, -1, 0}, {0, 1, -1, 0}}},
        {MorphTypeComposite, 1, 1, {{0, 0, -1, 0}, {0, -1, -1, 0}, {0, 1, -1, 0}}},
    };
    for (const Case& c : cases) {
        LayoutBuilder builder;
        builder.AddMorph(c.type).AddKeyFrame(2000);
        builder.CurrentOptions().Frames = c.frames;
        Open(builder);
        SetShowMorphFrames(c.showFrames);
        std::vector<Column> expected = c.expected;
        // A warp's or morph's key frame adds a column; a composite's never does.
        if (c.type == MorphTypeWarp) expected.push_back({0, -1, 2000, -1});
        // The morph's key at 2000 sorts between its two picture columns, while the warp's comes
        // after its only picture column.
        if (c.type == MorphTypeMorph) expected.insert(expected.begin() + 1, {0, -1, 2000, -1});
        EXPECT_EQ(expected, Columns()) << "type " << c.type;
    }
}

// One morph with key frames shown and no key frames of its own has exactly two picture columns, so
// -1 and 2 both miss: the call answers 2, gives the morph count 1 as the morph and -1 for the
// rest.
TEST_F(TimelineTableTest, ColumnOutsideTheTable) {
    LayoutBuilder builder;
    builder.AddMorph();
    Open(builder);
    GetTimelineTable().Rebuild();
    for (int column : {-1, 2}) {
        int morph = 0, picture = 0, location = 0, frame = 0;
        EXPECT_EQ(2, GetTimelineColumn(column, &morph, &picture, &location, &frame));
        EXPECT_EQ(1, morph);
        EXPECT_EQ(-1, picture);
        EXPECT_EQ(-1, location);
        EXPECT_EQ(-1, frame);
    }
}

// The linked morph gives only its end-picture column, its start being the first morph's end. The
// widths add up with one gap between the morphs: 62 + 4 + 62 = 128, and morph 1 starts at 62 + 4 =
// 66. The pass stores the thumbnail size it was given.
TEST_F(TimelineTableTest, LinkGroupsShareBoundaryColumns) {
    LayoutBuilder builder;
    builder.AddMorph().AddMorph(MorphTypeLinked);
    Open(builder);
    GetTimelineTable().Rebuild();
    int total = 0;
    int left[2] = {}, width[2] = {};
    LayoutTimelineColumns(40, 4, 64, &total, left, width);
    EXPECT_EQ(128, total);
    EXPECT_EQ(62, width[0]);
    EXPECT_EQ(62, width[1]);
    EXPECT_EQ(0, left[0]);
    EXPECT_EQ(66, left[1]);
    EXPECT_EQ(64, GetTimelineThumbnailSize());
}

// Morph 0 has keys at 3000 and 6000, morph 1 is a composite with a key at 5000, and morph 2 has
// none.
TEST_F(TimelineTableTest, StepsThroughStops) {
    LayoutBuilder builder;
    builder.AddMorph()
        .AddKeyFrame(3000)
        .AddKeyFrame(6000)
        .AddMorph(MorphTypeComposite)
        .AddKeyFrame(5000)
        .AddMorph();
    Open(builder);
    struct Step {
        int morph;
        bool next;
        int picture, location;
        int expectedPicture, expectedLocation;
    };
    // Each row is morph, direction, start picture and location, then the expected picture and
    // location. From a picture stop the location is not read (4000 and 6000 are ignored), and
    // stepping wraps between the end and start pictures. Picture 7 is neither stop, so its 4000 is
    // used as a key location and the previous stop is 3000. The composite's key at 5000 is
    // skipped, as it is in its columns.
    const Step steps[] = {
        {0, true, 0, 4000, -1, 3000}, {0, true, -1, 3000, -1, 6000}, {0, true, -1, 6000, 1, -1},
        {0, true, 1, 6000, 0, -1},    {0, false, 0, -1, 1, -1},      {0, false, 1, -1, -1, 6000},
        {0, false, -1, 3000, 0, -1},  {0, false, 7, 4000, -1, 3000}, {1, true, 0, -1, 1, -1},
        {1, false, 1, -1, 0, -1},     {2, true, 0, -1, 1, -1},       {2, false, 1, -1, 0, -1},
    };
    for (const Step& s : steps) {
        int picture = s.picture, location = s.location;
        const int result = s.next ? FindNextKeyFrame(s.morph, &picture, &location)
                                  : FindPreviousKeyFrame(s.morph, &picture, &location);
        EXPECT_EQ(0, result);
        EXPECT_EQ(s.expectedPicture, picture) << s.morph << " " << s.picture << " " << s.location;
        EXPECT_EQ(s.expectedLocation, location) << s.morph << " " << s.picture << " " << s.location;
    }
    int picture = 0, location = 0;
    // Morph indices outside 0..2, above or below, answer 2.
    EXPECT_EQ(2, FindNextKeyFrame(3, &picture, &location));
    EXPECT_EQ(2, FindPreviousKeyFrame(-1, &picture, &location));
}

// The walk is the reference: frame k lies at k × 10000 / last, or for a linked morph at (k + 1) ×
// 10000 / (last + 1), rounded half up, and a later frame overwrites an earlier one on the same
// key. With last = 20003, frames 2 and 3 lie at 0.9999 and 1.4998; both round to key 1, and frame
// 3 is kept.
TEST(TransitionColumnsTest, LongMorphsGiveEachKeyItsLastFrameWithoutWalkingThem) {
    // Past 20002 frames the columns are found by bisection; they must equal the frame walk.
    for (const bool linked : {false, true}) {
        for (const int last : {20003, 54321, 300001}) {
            std::map<int, TimelineColumn> fast;
            AddTransitionColumns(fast, linked, last);
            std::map<int, TimelineColumn> walked;
            for (int k = 0; k <= last; ++k) {
                const double step =
                    linked ? (k + 1.0) * 10000.0 / (last + 1.0) : k * 10000.0 / last;
                walked[static_cast<int>(step + 0.5)].frame = k;
            }
            // Comparing the whole maps checks which keys are hit as well as the frame kept on
            // each.
            EXPECT_TRUE(fast == walked) << linked << " " << last;
        }
    }
}

// With 20,000,000 frames, every key 0..10000 gets a frame, the linked morph's included: its frame
// 0 lies at 10000 / 20000000 = 0.0005, which rounds to 0. Each morph thus has 10001 columns, with
// the pictures sharing theirs, and the last frame, 19999999, sits on the end picture at 10000.
TEST_F(TimelineTableTest, TwentyMillionFramesRebuildAtOnce) {
    LayoutBuilder builder;
    builder.AddMorph().AddMorph(MorphTypeLinked);
    builder.layout().morphs[0]->Options.Frames = 20000000;
    builder.layout().morphs[1]->Options.Frames = 20000000;
    Open(builder);
    SetShowMorphFrames(1);
    EXPECT_EQ(10001 + 10001, GetTimelineColumnCount());
    int morph = 0, picture = 0, location = 0, frame = 0;
    EXPECT_EQ(0, GetTimelineColumn(10000, &morph, &picture, &location, &frame));
    EXPECT_EQ((std::vector<int>{0, 1, -1, 19999999}),
              (std::vector<int>{morph, picture, location, frame}));
    EXPECT_EQ(0, GetTimelineColumn(20001, &morph, &picture, &location, &frame));
    EXPECT_EQ((std::vector<int>{1, 1, -1, 19999999}),
              (std::vector<int>{morph, picture, location, frame}));
    SetShowMorphFrames(0);
}

}  // namespace
