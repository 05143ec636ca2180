#include "app/timeline/timeline_rules.h"

#include <gtest/gtest.h>

#include "app/timeline/timeline_test_engine.h"
#include "ui/commands/command_ids.h"

namespace {

TEST(TimelineRulesTest, GeometryOfRowsAndColumns) {
    // A 200-pixel client with a 25-pixel morph row: columns 175 high, thumbnails 142, columns
    // 154 wide.
    TimelineGeometry g = ComputeTimelineGeometry(200, 25);
    EXPECT_EQ(g.columnHeight, 175);
    EXPECT_EQ(g.thumbnailSize, 142);
    EXPECT_EQ(g.columnWidth, 154);
    // A client too low for its rows keeps a column row as high as the morph row, no
    // thumbnail, and columns as wide as the morph row.
    g = ComputeTimelineGeometry(30, 25);
    EXPECT_EQ(g.columnHeight, 25);
    EXPECT_EQ(g.thumbnailSize, 0);
    EXPECT_EQ(g.columnWidth, 25);
    EXPECT_EQ(MorphRowHeight(13), 25);
    for (int thumbnail : {0, 48, 142})
        EXPECT_EQ(ComputeTimelineGeometry(TimelineClientHeight(thumbnail, 25), 25).thumbnailSize,
                  thumbnail);
}

TEST(TimelineRulesTest, ScrollRange) {
    TimelineScrollRange r = ComputeTimelineScroll(500, 600, 2);
    EXPECT_EQ(r.maximum, 0);
    EXPECT_EQ(r.page, 1);
    EXPECT_FALSE(r.enabled);
    r = ComputeTimelineScroll(1000, 600, 2);
    EXPECT_EQ(r.maximum, 400);
    EXPECT_EQ(r.page, 200);
    EXPECT_TRUE(r.enabled);
}

TEST(TimelineRulesTest, ButtonsInSightAndCut) {
    // A morph button starting left of the window is drawn from its left edge with the rest.
    ButtonPlace p = PlaceMorphButton(0, 300, 100, 400, 25);
    EXPECT_TRUE(p.visible);
    EXPECT_EQ(p.rect, QRect(0, 0, 200, 25));
    p = PlaceMorphButton(300, 300, 0, 400, 25);
    EXPECT_EQ(p.rect, QRect(300, 0, 100, 25));
    EXPECT_FALSE(PlaceMorphButton(0, 100, 100, 400, 25).visible);
    EXPECT_FALSE(PlaceMorphButton(400, 100, 0, 400, 25).visible);
    // Scrolling right by a line moves the strip by one column width.
    EXPECT_EQ(PlaceColumnButton(3, 50, 0, 400, 25, 100).rect, QRect(150, 25, 50, 100));
    EXPECT_EQ(PlaceColumnButton(3, 50, 50, 400, 25, 100).rect, QRect(100, 25, 50, 100));
    EXPECT_FALSE(PlaceColumnButton(8, 50, 0, 400, 25, 100).visible);
    EXPECT_FALSE(PlaceColumnButton(0, 50, 50, 400, 25, 100).visible);
}

TEST(TimelineRulesTest, ContextMenusAndDoubleClicks) {
    struct Case {
        ColumnInfo column;
        int menu;
        int doubleClick;
    } cases[] = {
        {{0, 0, -1, -1}, IDR_POPTIMELINEPICTURE, ID_TIMELINE_PICTURE_SHOW},
        {{0, 1, 5000, 3}, IDR_POPTIMELINEPICTUREKEYFRAME, ID_TIMELINE_PICTURE_SHOW},
        {{0, -1, -1, 4}, IDR_POPTIMELINEMORPHFRAME, ID_TIMELINE_MORPHFRAME_PREVIEW},
        {{0, -1, 2500, -1}, IDR_POPTIMELINEKEYFRAME, ID_TIMELINE_KEYFRAME_SHOW},
        {{0, -1, 2500, 2}, IDR_POPTIMELINEKEYFRAMEMORPHFRAME, ID_TIMELINE_KEYFRAME_SHOW},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColumnContextMenu(c.column), c.menu);
        EXPECT_EQ(ColumnDoubleClickCommand(c.column), c.doubleClick);
    }
}

TEST(TimelineRulesTest, ToolTipsAreCutByCharacters) {
    const QString accents = QString(100, QChar(0x00E9));  // two UTF-8 bytes each
    EXPECT_EQ(CutToolTip(accents).size(), 79);
    QString faces;
    for (int i = 0; i < 90; ++i) faces += QString::fromUcs4(U"\U0001F600");
    const QString cut = CutToolTip(faces);
    EXPECT_EQ(cut.toUcs4().size(), 79);
    EXPECT_FALSE(cut.back().isHighSurrogate());
    EXPECT_EQ(CutToolTip(QStringLiteral("short")), QStringLiteral("short"));
}

struct UpdateCase {
    int id;
    int morph;
    int column;
    bool enabled;
    int checked;  // -1 not set
};

TEST(TimelineRulesTest, CommandUpdateTable) {
    TimelineFakeEngine engine;
    engine.AddMorph(0);                           // columns 0 picture, 1 frame, 2 picture
    engine.AddMorph(1);                           // 3 frame, 4 picture
    engine.AddMorph(2);                           // 5 picture, 6 frame, 7 picture
    engine.AddMorph(3);                           // 8 picture, 9 frame
    engine.AddMorph(0);                           // 10, 11, 12
    engine.columns.push_back({4, -1, 5000, -1});  // 13 a key frame
    engine.columns.push_back({3, -1, -1, 0});     // 14 a composite's frame
    engine.showFrames = 1;
    const UpdateCase cases[] = {
        {ID_TIMELINE_ADDMORPH, -1, -1, true, -1},
        {ID_TIMELINE_INSERTKEYFRAME, -1, -1, true, -1},
        {ID_TIMELINE_MORPHFRAMES, -1, -1, true, 1},
        {ID_TIMELINE_KEYFRAMES, -1, -1, true, 0},
        {ID_TIMELINE_MORPH_SHOW, -1, -1, false, -1},
        {ID_TIMELINE_MORPH_DELETE, 2, -1, true, -1},
        {ID_TIMELINE_MORPH_DELETE, 9, -1, false, -1},
        {ID_TIMELINE_MORPH_TYPEMORPH, 1, -1, true, 1},
        {ID_TIMELINE_MORPH_TYPEWARP, 2, -1, true, 1},
        {ID_TIMELINE_MORPH_TYPECOMPOSITE, 2, -1, true, 0},
        {ID_TIMELINE_MORPH_LINK, 0, -1, false, 0},  // the first morph
        {ID_TIMELINE_MORPH_LINK, 1, -1, true, 1},   // linked
        {ID_TIMELINE_MORPH_LINK, 2, -1, false, 0},  // a warp
        {ID_TIMELINE_MORPH_LINK, 4, -1, false, 0},  // a morph after a composite
        {ID_TIMELINE_PICTURE_SHOW, -1, 0, true, -1},
        {ID_TIMELINE_PICTURE_LOADPICTURE, -1, 1, false, -1},
        {ID_TIMELINE_KEYFRAME_DELETE, -1, 13, true, -1},
        {ID_TIMELINE_KEYFRAME_SHOW, -1, 0, false, -1},
        {ID_TIMELINE_MORPHFRAME_PREVIEW, -1, 1, true, -1},
        {ID_TIMELINE_MORPHFRAME_PREVIEW, -1, 0, false, -1},
        {ID_TIMELINE_MORPHFRAME_MAKEKEY, -1, 1, true, -1},
        {ID_TIMELINE_MORPHFRAME_MAKEKEY, -1, 14, false, -1},  // a composite
        {IDR_POPTIMELINEMORPHFRAME, -1, -1, true, -1},
    };
    for (const UpdateCase& c : cases) {
        CommandUpdate u;
        u.id = c.id;
        ASSERT_TRUE(TimelineCommandState(u, engine, c.morph, c.column)) << c.id;
        EXPECT_EQ(u.enabled, c.enabled) << c.id << " morph " << c.morph << " column " << c.column;
        if (c.checked >= 0) {
            EXPECT_EQ(u.checked.value_or(false), c.checked == 1) << c.id;
        }
    }
    // Only composites: no key frame can be made.
    TimelineFakeEngine composites;
    composites.AddMorph(3);
    CommandUpdate u;
    u.id = ID_TIMELINE_INSERTKEYFRAME;
    TimelineCommandState(u, composites, -1, -1);
    EXPECT_FALSE(u.enabled);
    u.id = ID_FILE_OPENLAYOUT;
    EXPECT_FALSE(TimelineCommandState(u, composites, -1, -1));
}

TEST(TimelineRulesTest, AddedMorphFollowsTheLastOne) {
    TimelineFakeEngine engine;
    EXPECT_EQ(AddedMorphType(engine), 0);
    engine.AddMorph(2);
    EXPECT_EQ(AddedMorphType(engine), 0);  // after a warp a plain morph
    engine.AddMorph(0);
    EXPECT_EQ(AddedMorphType(engine), 1);
    engine.AddMorph(1);
    EXPECT_EQ(AddedMorphType(engine), 1);
}

std::vector<std::string> Loads(TimelineFakeEngine& engine, int column,
                               const QList<QByteArray>& paths, const QByteArray& failing,
                               bool* result) {
    std::vector<std::string> loads;
    *result = DropFilesOnColumns(
        engine, column, paths, [&](int morph, int picture, const QByteArray& path) {
            loads.push_back(std::to_string(morph) + "/" + std::to_string(picture) + " " +
                            path.toStdString());
            return path != failing;
        });
    return loads;
}

TEST(TimelineRulesTest, DropsFillPictureColumnsThenAppendMorphs) {
    TimelineFakeEngine engine;
    engine.AddMorph(0);  // 0 picture, 1 frame, 2 picture
    bool ok = false;
    // Dropped on the transition frame: back to the start picture, on to the end picture, then
    // a linked morph is appended whose only picture column is its end.
    const QByteArray longPath = "/p/" + QByteArray(300, 'x');
    EXPECT_EQ(
        Loads(engine, 1, {"a", "b", longPath, "d"}, QByteArray(), &ok),
        (std::vector<std::string>{"0/0 a", "0/1 b", "1/1 " + longPath.toStdString(), "2/1 d"}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"InsertMorph 1 -1", "InsertMorph 2 -1"}));

    // Not on a column: a morph is appended at once; the first failing file stops the drop.
    engine.calls.clear();
    EXPECT_EQ(Loads(engine, -1, {"e", "f", "g"}, "f", &ok),
              (std::vector<std::string>{"3/1 e", "4/1 f"}));
    EXPECT_FALSE(ok);
}

TEST(TimelineRulesTest, DropFailsWhenNoMorphCanBeAppended) {
    TimelineFakeEngine engine;
    engine.AddMorph(3);  // a composite: picture, frame
    engine.insertResult = 1;
    bool ok = true;
    EXPECT_EQ(Loads(engine, 0, {"a", "b"}, QByteArray(), &ok), (std::vector<std::string>{"0/0 a"}));
    EXPECT_FALSE(ok);
    // An appended morph that brings no picture column ends the drop too.
    struct NoPictures : TimelineFakeEngine {
        int InsertMorph(int, int) override {
            morphTypes.push_back(3);
            columns.push_back({static_cast<int>(morphTypes.size()) - 1, -1, -1, 0});
            return 0;
        }
    } none;
    none.AddMorph(0);
    EXPECT_EQ(Loads(none, -1, {"a"}, QByteArray(), &ok), std::vector<std::string>{});
    EXPECT_FALSE(ok);
}

}  // namespace
