/*
 * Tests the display texts against a layout built in memory and the built-in language table,
 * reading every text through the same size-query-then-fill helper the user interface uses. The
 * fixture reloads the built-in language before each test; because each load replaces the whole
 * table, a test that loads its own lines keeps only those lines and the derived application texts.
 * Layouts are opened through the fixture so the timeline table is rebuilt from the new layout
 * before any column is read.
 */
#include "engine/text/display_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "engine/timeline/timeline_table.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"

namespace {

// Reads a text by the size query, then the fill; "#<result>" when either step fails.
std::string Read(const std::function<int(char*, int*)>& get) {
    // Starting from 0 makes the first call a pure size query with no buffer, which must report 3
    // (too small) together with the needed size.
    int size = 0;
    const int query = get(nullptr, &size);
    if (query != 3) return std::string(1, '#') + std::to_string(query);
    std::string text(size, '\0');
    const int fill = get(text.data(), &size);
    if (fill != 0) return std::string(1, '#') + std::to_string(fill);
    // The buffer is allocated at the reported size and the terminator is cut afterwards, so the
    // reported size counts the trailing NUL.
    text.resize(size - 1);
    return text;
}

class DisplayTextsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadLanguageText(BuiltInLanguageText());
    }
    // The timeline table is rebuilt here because column labels are read from it, not from the
    // layout directly.
    void Open(LayoutBuilder& builder) {
        Engine().CurrentLayout = builder.Build();
        GetTimelineTable().Rebuild();
    }
    // Loading these two lines drops every other language key, so only the decimal separator and
    // the key frame prefix are worded afterwards.
    static void UseCommaSeparator() { LoadLanguageText("UNITS_DECSEP=,\n_PICTURE_KEYFRAME=KF:\n"); }
    static std::string Title(bool longForm, int morph, int side, int location) {
        return Read([&](char* b, int* s) {
            return longForm ? GetPictureTitleLong(morph, side, location, b, s)
                            : GetPictureTitleShort(morph, side, location, b, s);
        });
    }
    static std::string Zoom(int morph, int side, int location) {
        return Read(
            [&](char* b, int* s) { return GetPictureZoomText(morph, side, location, b, s); });
    }
};

TEST_F(DisplayTextsTest, OutputTypeTexts) {
    const auto text = [](int type) {
        return Read([&](char* b, int* s) { return GetOutputTypeText(type, b, s); });
    };
    // Type -1 lists every offered entry once, ending each with '|'.
    EXPECT_EQ(
        "Prompt each time|Compressed AVI (*.avi)|Uncompressed AVI (*.avi)|Flash SWF (*.swf)|"
        "Animated GIF (*.gif)|Portable Network Graphics (*.png)|JPEG (*.jpg)|"
        "Tagged Image File Format (*.tif)|Windows Bitmap (*.bmp)|Targa (*.tga)|"
        "X PixMap (*.xpm)|",
        text(-1));
    // Type 0 is the file-dialog filter form: each entry is followed by its own pattern, and the
    // prompt entry is absent.
    EXPECT_EQ(
        "Compressed AVI (*.avi)|*.avi|Uncompressed AVI (*.avi)|*.avi|Flash SWF (*.swf)|*.swf|"
        "Animated GIF (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG (*.jpg)|*.jpg|"
        "Tagged Image File Format (*.tif)|*.tif|Windows Bitmap (*.bmp)|*.bmp|Targa (*.tga)|"
        "*.tga|X PixMap (*.xpm)|*.xpm|",
        text(0));
    EXPECT_EQ("JPEG (*.jpg)|*.jpg|", text(7));
    // Type 2 still has a text of its own, although the offered lists below leave it out.
    EXPECT_EQ("Quicktime (*.mov)|*.mov|", text(2));
    EXPECT_EQ("#2", text(12));
    EXPECT_EQ("#2", text(-2));
    std::string label;
    GetOutputTypeLabel(0, label, true);
    // Even with a pattern asked for, the prompt entry comes without one.
    EXPECT_EQ("Prompt each time|", label);
}

TEST_F(DisplayTextsTest, OutputTypeLists) {
    int types[11] = {};
    int count = 5;
    // A capacity of 5 is too small for 11 entries, so the call returns 3 and reports the needed
    // count.
    EXPECT_EQ(3, GetOutputTypes(-1, &count, types));
    EXPECT_EQ(11, count);
    EXPECT_EQ(0, types[0]);
    EXPECT_EQ(0, GetOutputTypes(-1, &count, types));
    // The full list starts with the prompt (0) and leaves out type 2.
    EXPECT_EQ((std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
              std::vector<int>(types, types + count));
    count = 11;
    // Type 0 starts from type 1, so it gives the same list without the prompt: 10 entries.
    EXPECT_EQ(0, GetOutputTypes(0, &count, types));
    EXPECT_EQ(10, count);
    EXPECT_EQ(1, types[0]);
    count = -1;  // a negative capacity is huge when compared unsigned
    EXPECT_EQ(0, GetOutputTypes(9, &count, types));
    EXPECT_EQ(1, count);
    // Null types with a capacity only report the count.
    count = 20;
    EXPECT_EQ(3, GetOutputTypes(-1, &count, nullptr));
    EXPECT_EQ(11, count);
    // A null count is refused with 7 and writes nothing, so types[0] still holds the 9 from the
    // call before.
    EXPECT_EQ(7, GetOutputTypes(-1, nullptr, types));
    EXPECT_EQ(9, types[0]);
}

TEST_F(DisplayTextsTest, ElapsedTimeBelowAndAboveAnHour) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "0:00"},       {5, "0:05"},           {59, "0:59"},
                 {65, "1:05"},      {3599, "59:59"},       {3600, "1:00:00"},
                 {3725, "1:02:05"}, {360000, "100:00:00"}, {-4, "0:00"}};
    // Below an hour the form is m:ss. From 3600 seconds on it is h:mm:ss with no cap on the hours,
    // and a negative time shows as zero.
    for (const auto& c : cases) EXPECT_EQ(FormatElapsedTime(c.seconds), c.text) << c.seconds;
}

TEST_F(DisplayTextsTest, ElapsedTimeTakesTheLanguageSeparator) {
    // Only the time separator is loaded, so the result shows that both separators come from the
    // language table.
    LoadLanguageText("UNITS_TIMESEP=.\n");
    EXPECT_EQ(FormatElapsedTime(3725), "1.02.05");
}

TEST_F(DisplayTextsTest, MorphNamesAndColumnLabels) {
    LayoutBuilder builder;
    builder.AddMorph()
        .AddKeyFrame(5000)
        .AddMorph(MorphTypeLinked)
        .AddKeyFrame(3333)
        .AddMorph(MorphTypeWarp)
        .AddKeyFrame(2500)
        .AddMorph(MorphTypeComposite);
    Open(builder);
    const auto name = [](int morph) {
        return Read([&](char* b, int* s) { return GetMorphName(morph, b, s); });
    };
    // Names are numbered from 1 by morph index, with the prefix worded by the morph type.
    EXPECT_EQ("Morph 1", name(0));
    EXPECT_EQ("Morph 2", name(1));
    EXPECT_EQ("Warp 3", name(2));
    EXPECT_EQ("Photo Mix 4", name(3));
    EXPECT_EQ("#2", name(4));

    const auto labels = [] {
        std::vector<std::string> all;
        for (int column = 0; column < GetTimelineColumnCount(); ++column)
            all.push_back(
                Read([&](char* b, int* s) { return GetTimelineColumnLabel(column, b, s); }));
        return all;
    };
    // Key frame positions are in hundredths of a percent: 3333 becomes "KF:33.33" and 5000 becomes
    // "KF:50". The linked morph shares its start column with morph 1's end, labelled Transition.
    EXPECT_EQ((std::vector<std::string>{"Start", "KF:50", "Transition", "KF:33.33", "End", "Start",
                                        "KF:25", "Start", "End"}),
              labels());
    SetShowMorphFrames(1);
    std::vector<std::string> withFrames = labels();
    EXPECT_EQ("Start", withFrames[0]);
    // With frames shown there are more columns, and a key frame column gets its frame number as a
    // prefix.
    EXPECT_EQ("8 / KF:50", withFrames[7]);
    EXPECT_EQ("1", withFrames[15]);  // the linked morph's first transition frame
    EXPECT_EQ("#2", Read([](char* b, int* s) { return GetTimelineColumnLabel(-1, b, s); }));

    UseCommaSeparator();
    withFrames = labels();
    // The comma separator reaches the key frame percent in frame labels too: 33.33 becomes
    // "33,33".
    EXPECT_NE(std::find(withFrames.begin(), withFrames.end(), "5 / KF:33,33"), withFrames.end());
}

TEST_F(DisplayTextsTest, PictureTitles) {
    LayoutBuilder builder;
    builder.AddMorph().AddKeyFrame(5000).AddKeyFrame(2500, 0);
    builder.CurrentMorph().Pictures[0].PicturePath = "C:\\pics\\dawn.jpg";
    builder.CurrentMorph().Pictures[1].PicturePath = "/home/u/noon.jpg";
    builder.AddMorph(MorphTypeLinked).AddMorph(MorphTypeWarp);
    builder.CurrentMorph().Pictures[0].PicturePath = "dir/clip.avi";
    builder.CurrentMorph().Pictures[1].PicturePath = "dir/clip.avi";
    Open(builder);
    struct Case {
        int morph, side, location;
        const char* longTitle;
        const char* shortTitle;
    };
    // Long titles drop the directory whether the path uses backslashes or slashes. Short titles
    // abbreviate the morph as a letter and its number. The linked morph's side 0 shows no file
    // name.
    const Case cases[] = {
        {0, 0, -1, "Morph 1 Starting Picture - dawn.jpg", "M1 Start"},
        {0, 1, -1, "Morph 1/Morph 2 Transition Picture - noon.jpg", "M1/M2 Transition"},
        {0, -1, 5000, "Morph 1 Key Frame at 50%", "M1 KF:50%"},
        {0, 0, 2500, "Morph 1 Starting Picture: Key Frame at 25% - dawn.jpg", "M1 Start"},
        {1, 0, -1, "Morph 1/Morph 2 Transition Picture", "M1/M2 Transition"},
        {1, 1, -1, "Morph 2 Ending Picture", "M2 End"},
        {2, 1, -1, "Warp 3 Ending Picture - clip.avi", "W3 End"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.longTitle, Title(true, c.morph, c.side, c.location));
        EXPECT_EQ(c.shortTitle, Title(false, c.morph, c.side, c.location));
    }
    EXPECT_EQ("#2", Title(true, 0, -1, 4000));  // no key frame there
    EXPECT_EQ("#2", Title(true, 0, 0, 5000));   // not an input-movie key frame
    EXPECT_EQ("#2", Title(true, 0, 2, -1));
    // Morph 3 is past the last of the three morphs.
    EXPECT_EQ("#2", Title(true, 3, 0, -1));

    LayoutBuilder single;
    single.AddMorph(MorphTypeWarp);
    single.CurrentMorph().Pictures[0].PicturePath = "dusk.jpg";
    Open(single);
    // With a single morph the titles leave out the morph name.
    EXPECT_EQ("Starting Picture - dusk.jpg", Title(true, 0, 0, -1));
    EXPECT_EQ("Ending Picture - dusk.jpg", Title(true, 0, 1, -1));
    EXPECT_EQ("End", Title(false, 0, 1, -1));
}

TEST_F(DisplayTextsTest, ZoomTexts) {
    LayoutBuilder builder;
    builder.AddMorph().AddKeyFrame(5000);
    Open(builder);
    Morph& morph = *CurrentLayout()->morphs[0];
    const std::pair<float, const char*> cases[] = {
        {100.0f, "100%"}, {12.5f, "12.5%"},       {33.33f, "33.33%"},
        {0.1f, "0.1%"},   {9999.99f, "9999.99%"}, {50.05f, "50.05%"},
    };
    // Zooms show at most two decimals with trailing zeros dropped: 100 gives "100%" and 12.5 gives
    // "12.5%".
    for (const auto& [zoom, text] : cases) {
        morph.Pictures[1].Zoom = zoom;
        EXPECT_EQ(text, Zoom(0, 1, -1));
    }
    morph.KeyFrames.at(5000).Zoom = 25.0f;
    // With side -1 the location names a key frame, and that key frame's own zoom is shown.
    EXPECT_EQ("25%", Zoom(0, -1, 5000));
    EXPECT_EQ("#2", Zoom(0, -1, 2500));
    Engine().CurrentLayout.reset();
    // Once the layout is closed, every address fails with 4.
    EXPECT_EQ("#4", Zoom(0, 0, -1));
}

TEST_F(DisplayTextsTest, TypedZoom) {
    LayoutBuilder builder;
    builder.AddMorph().AddBitmap(0, 200, 100);
    Open(builder);
    const Morph& morph = *CurrentLayout()->morphs[0];
    const std::pair<const char*, float> cases[] = {
        {"-50", 50.0f},    {"0", 0.1f},      {"20000", 9999.99f}, {"abc", 100.0f},
        {"150%", 150.0f},  {" 12.5", 12.5f}, {"nan", 100.0f},     {"inf", 100.0f},
        {"1e9", 9999.99f}, {"", 100.0f},     {"+75.25x", 75.25f},
    };
    // Each case shows one parsing rule: the absolute value ("-50" → 50), the clamp at both ends
    // ("0" → 0.1, "1e9" → 9999.99), the leading number only ("150%", "+75.25x"), leading blanks
    // skipped, and 100 for text without a finite number.
    for (const auto& [text, zoom] : cases) {
        EXPECT_EQ(0, SetPictureZoomText(0, 0, -1, text)) << text;
        EXPECT_FLOAT_EQ(zoom, morph.Pictures[0].Zoom) << text;
    }
    EXPECT_EQ(0, SetPictureZoomText(0, 0, -1, "50"));
    // Setting 50% on the 200 x 100 bitmap also updates the zoomed size, to 100 x 50.
    EXPECT_EQ(100, morph.Pictures[0].ZoomedWidth);
    EXPECT_EQ(50, morph.Pictures[0].ZoomedHeight);
    // This layout has no key frame at 5000, so the address is refused with 2.
    EXPECT_EQ(2, SetPictureZoomText(0, -1, 5000, "50"));

    UseCommaSeparator();
    // Typed text uses the language's separator as well, and the shown zoom gives the comma back.
    EXPECT_EQ(0, SetPictureZoomText(0, 0, -1, "12,5"));
    EXPECT_FLOAT_EQ(12.5f, morph.Pictures[0].Zoom);
    EXPECT_EQ("12,5%", Zoom(0, 0, -1));
}

TEST_F(DisplayTextsTest, FitZoom) {
    LayoutBuilder builder;
    builder.AddMorph().AddBitmap(0, 400, 300).AddBitmap(1, 333, 250);
    builder.CurrentOptions().DotBorder[1] = 5;
    Open(builder);
    const auto fit = [](int side, int width, int height) {
        return Read(
            [&](char* b, int* s) { return GetFitZoomText(0, side, -1, width, height, b, s); });
    };
    EXPECT_EQ("50%", fit(0, 200, 150));
    EXPECT_EQ("100%", fit(0, 400, 300));
    // The smaller ratio, 299/300 ≈ 99.67 %, is shown as 99.6 %, so this fit text does not round up
    // past the window.
    EXPECT_EQ("99.6%", fit(0, 399, 299));
    EXPECT_EQ("200%", fit(0, 800, 600));
    // An empty window area falls to the lower clamp, 0.1%.
    EXPECT_EQ("0.1%", fit(0, 0, 0));
    // 343 x 260 with its border: 50.14 % snaps to 50 %, 29.44 % only to 29.4 %.
    EXPECT_EQ("50%", fit(1, 171, 130));
    EXPECT_EQ("29.4%", fit(1, 100, 100));
    // Computing a fit zoom only reports text; the picture's stored zoom stays at 100.
    EXPECT_EQ(100.0f, CurrentLayout()->morphs[0]->Pictures[0].Zoom);
}

}  // namespace
