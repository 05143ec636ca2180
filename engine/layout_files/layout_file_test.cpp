/*
 * Tests the layout file reader and writer end to end. Layouts from LayoutBuilder or hand-written
 * texts are turned into XML with LayoutToXml, saved through WriteLayoutFile, and read back with
 * OpenLayoutFile, ReadLayoutText, ReadLayoutData or ReadLegacyLayoutFile. They are then compared
 * with LayoutsDeepEqual, a golden file or expected fragments of text. Each test works in a fresh
 * folder from LayoutFileTest, which restores the working directory afterwards. Other tests feed
 * malformed, oversized, special and other users' files, and check the exact result code, the
 * engine message, and that the target and its folder are left as expected.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/layout_files/layout_reader.h"
#include "engine/layout_files/layout_writer.h"
#include "engine/layout_files/legacy_layout_reader.h"
#include "engine/layout_files/morph_xml.h"
#include "engine/placing/write_plan.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "tests/support/hostile_files.h"
#include "tests/support/layout_builder.h"

namespace fs = std::filesystem;

namespace {

// Saves over whatever is at the name as the save begins, as a save that no question preceded.
int SaveOverWhatIsThere(const std::string& path, Layout& layout) {
    // The plan is taken just before the write, so what the write meets at the path is whatever the
    // calling test put there.
    return WriteLayoutFile(path, layout, AgreedTarget(PlanFile(path)));
}

// Binary mode avoids any line-end translation. A file that cannot be opened yields an empty
// string, which the golden test treats as a missing file.
std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode and a std::string insert write every byte unchanged, including the embedded NUL of
// the "nul" case.
void WriteWholeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A folder of its own per test; the current directory is put back afterwards because opening
// a layout changes it.
class LayoutFileTest : public ::testing::Test {
protected:
    // The process id and test name keep concurrent runs and different tests apart. remove_all
    // clears what an earlier, interrupted run left under the same name.
    void SetUp() override {
        m_previousDirectory = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = fs::temp_directory_path() /
                   ("tavrolin_layout_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    // The directory is restored before the folder is removed, because OpenLayoutFile may have made
    // the test folder current.
    void TearDown() override {
        fs::current_path(m_previousDirectory);
        fs::remove_all(m_folder);
    }
    std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }
    // The trailing separator matches the form layout.folder takes after saving and opening, as 643
    // and 654 compare.
    std::string Folder() const { return m_folder.string() + "/"; }

    fs::path m_folder;
    fs::path m_previousDirectory;
};

// Every field away from its default: all morph types, a link group, key frames on all three
// maps with every path and fade type, and every option changed.
std::unique_ptr<Layout> BuildRichLayout(const std::string& folder) {
    // Frame size 640 x 480. The first morph has three dots, two lines and four key frames, each
    // with one key dot per dot.
    LayoutBuilder builder(640, 480);
    builder.AddMorph()
        .AddDot(10.5f, 20.25f, 30.125f, 40.0f)
        .AddDot(100, 200, 300, 400)
        .AddDot(639.5f, 0.001f, 5, 479.999f)
        .AddLine(0, 1)
        .AddLine(1, 2)
        .AddKeyFrame(2500)
        .AddKeyDot(11, 21, 120.5f, ToInt(FadeType::FadeTypeLine))
        .AddKeyDot(101.5f, 201, -50.25f, ToInt(FadeType::FadeTypeSpline))
        .AddKeyDot(600, 10)
        .AddKeyFrame(3333)
        .AddKeyDot(12, 22)
        .AddKeyDot(102, 202)
        .AddKeyDot(602, 12)
        .AddKeyFrame(0, 0)
        .AddKeyDot(1, 2)
        .AddKeyDot(3, 4)
        .AddKeyDot(5, 6)
        .AddKeyFrame(10000, 1)
        .AddKeyDot(7, 8, 0, ToInt(FadeType::FadeTypeLine))
        .AddKeyDot(9, 10)
        .AddKeyDot(11, 12);
    // The fields set below have no builder calls, so they are changed on the morph directly.
    Morph& first = builder.CurrentMorph();
    // A picture in the layout's own folder is written by name alone (646). The "&" checks that it
    // is escaped as &amp; and read back.
    first.Pictures[0].PicturePath = folder + "a.jpg";
    first.Pictures[1].PicturePath = folder + "b & c.png";
    // at() throws if the builder did not make this key frame, so a builder change fails loudly
    // here.
    KeyFrame& spline = first.KeyFrames.at(2500);
    spline.KeyDots[0].Path = ToInt(KeyDotPath::KeyDotPathSpline);
    spline.KeyDots[0].X2 = 13.5f;
    spline.KeyDots[0].Y2 = 14.75f;
    spline.KeyDots[1].Path = ToInt(KeyDotPath::KeyDotPathCircle);
    first.Dots[1].Color = 0xFF0000;
    first.Dots[1].Opacity = 128;
    first.Dots[1].Style = ToInt(DotStyle::DotStyleHeartOutline);
    first.Dots[1].Size = 9;
    first.Dots[2].Style = ToInt(DotStyle::DotStyleXLines);
    first.Lines[1].Color = 0x00FF00;
    first.Lines[1].Opacity = 12;
    first.Lines[1].Size = 4;
    MorphOptions& o = first.Options;
    o.Frames = 20;
    o.HoldFrames[0] = 3;
    o.HoldFrames[1] = 4;
    o.DrawPicture[0] = 0;
    o.DrawDots = 1;
    o.DrawLines = 1;
    o.DrawTriangles = 1;
    o.Smooth = 0;
    o.BackgroundColor = 0x123456;
    o.DotScheme = ToInt(DotColorScheme::DotSchemeBright);
    o.DotColor = 0xABCDEF;
    o.DotOpacity = 200;
    o.DotStyle = ToInt(DotStyle::DotStyleCross);
    o.DotSize = 7;
    o.DotsInPictures = 0;
    o.LineScheme = ToInt(LineColorScheme::LineSchemeInverse);
    o.LineColor = 0x111111;
    o.LineOpacity = 100;
    o.LineSize = 3;
    o.LinesInPictures = 0;
    o.TriangleScheme = ToInt(LineColorScheme::LineSchemeInverse);
    o.TriangleColor = 0x222222;
    o.TriangleOpacity = 50;
    o.TriangleSize = 2;
    o.TrianglesInPictures = 1;
    o.HideCornerDots = 1;
    o.MovieStartTime[0] = 1.5f;
    o.MovieStartTime[1] = 2.25f;
    o.CompositeAmount = 75.5f;
    o.X1[0] = 10;
    o.Y1[0] = 20;
    o.X2[0] = 600;
    o.Y2[0] = 400;
    o.X1[1] = 5;
    o.Y1[1] = 6;
    o.X2[1] = 630;
    o.Y2[1] = 470;
    o.DotBorder[0] = 4;
    o.DotBorder[1] = 8;

    // The linked morph continues the first one with the same dots.
    builder.AddMorph(MorphTypeLinked)
        .AddDot(1, 2, 3, 4)
        .AddDot(5, 6, 7, 8)
        .AddDot(9, 10, 11, 12)
        .AddKeyFrame(5000)
        .AddKeyDot(2, 3)
        .AddKeyDot(6, 7)
        .AddKeyDot(10, 11);
    // Only the second picture is set, and the saved element at 648 carries pic2 and type with no
    // pic1.
    builder.CurrentMorph().Pictures[1].PicturePath = "/elsewhere/c.jpg";
    builder.CurrentOptions().Frames = 7;
    builder.CurrentOptions().HoldFrames[1] = 2;

    builder.AddMorph(MorphTypeWarp).AddDot(50, 60, 70, 80).AddKeyFrame(5000, 0).AddKeyDot(55, 65);
    // A picture in a subfolder is written with its full path, not relative to the folder. The
    // saved text (647) shows pic1 followed directly by type, so no pic2 appears for this morph.
    builder.CurrentMorph().Pictures[0].PicturePath = folder + "sub/w.jpg";
    builder.CurrentMorph().Pictures[1].PicturePath = folder + "sub/w.jpg";
    builder.CurrentOptions().DrawPicture[1] = 0;
    builder.CurrentOptions().DotBorder[1] = 16;

    // A composite's first own key frame is stored without positions.
    builder.AddMorph(MorphTypeComposite)
        .AddDot(1, 1, 2, 2)
        .AddKeyFrame(1000)
        .AddKeyDot(0, 0, 10, ToInt(FadeType::FadeTypeLine))
        .AddKeyFrame(9000)
        .AddKeyDot(3, 3, 90, ToInt(FadeType::FadeTypeSpline));
    builder.CurrentMorph().Pictures[0].PicturePath = "relative/x.jpg";
    builder.CurrentMorph().Pictures[1].PicturePath = "";
    builder.CurrentOptions().CompositeAmount = 12.5f;

    // Settings are changed only after Build, which creates the layout that holds them.
    auto layout = builder.Build();
    OutputSettings& s = layout->settings;
    s.version = 3.16f;
    s.fps = 29.97f;
    s.direction = ToInt(PlayDirection::PlayBoth);
    s.open_after_render = 1;
    s.quality = 90;
    s.endquality = 20;
    s.render_speed = 3;
    s.loop = 4;
    s.waitload = 1;
    s.makehtml = 1;
    s.morph_alpha = 1;
    s.treshhold = 77;
    s.output = ToInt(OutputType::OutputSwf);
    // Quotes, angle brackets and ampersands in codec and file exercise attribute escaping in both
    // directions.
    s.codec = "x264 & \"fast\" <'q'>";
    s.file = "/tmp/out <1>.swf";
    return layout;
}

// The settings a rich layout writes, on their own, to compare against a hand-written text.
constexpr const char* kDefaultLayoutText =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"tavrolin.xsl\"?>\n"
    "<ilos_tavrolin_layout xmlns:ilos_tavrolin_layout=\"https://www.ilos-tavrolin.example/\">\n"
    "\t<options>\n"
    "\t\t<version value=\"1\"/>\n"
    "\t\t<size width=\"320\" height=\"240\"/>\n"
    "\t\t<fps value=\"15\"/>\n"
    "\t</options>\n"
    "</ilos_tavrolin_layout>\n";

// Its XML must equal testdata/small_layout.tvl byte for byte, so any change to attribute order,
// number format or indentation in the writer needs that file changed too.
std::unique_ptr<Layout> BuildSmallLayout() {
    auto layout = LayoutBuilder(400, 300)
                      .AddMorph()
                      .AddDot(10, 20.5f, 30, 40)
                      .AddDot(100.25f, 120, 140, 160)
                      .AddLine(0, 1)
                      .AddKeyFrame(3333)
                      .AddKeyDot(15, 25, 40, ToInt(FadeType::FadeTypeLine))
                      .AddKeyDot(110, 130)
                      .Build();
    Morph& morph = *layout->morphs[0];
    // With folder "/pictures/", start.jpg lies in the layout's folder while end.png does not, so
    // the golden text holds one relative and one absolute path.
    morph.Pictures[0].PicturePath = "/pictures/start.jpg";
    morph.Pictures[1].PicturePath = "/other/end.png";
    morph.Options.HoldFrames[0] = 2;
    morph.Options.X2[1] = 299;  // picture 2 narrower than the frame
    morph.Dots[1].Color = 0x00FF00;
    layout->settings.version = 3.16f;
    layout->settings.quality = 80;
    layout->settings.output = ToInt(OutputType::OutputAnimatedGif);
    layout->settings.file = "movie.gif";
    layout->folder = "/pictures/";
    return layout;
}

// TAVROLIN_SOURCE_DIR points at the source tree. Without it the path is relative to the current
// directory, which SetUp does not change.
fs::path GoldenPath(const char* name) {
    const char* source = std::getenv("TAVROLIN_SOURCE_DIR");
    return fs::path(source != nullptr ? source : ".") / "engine" / "layout_files" / "testdata" /
           name;
}

}  // namespace

TEST_F(LayoutFileTest, DefaultLayoutWritesOnlyVersionSizeAndFps) {
    Layout layout;
    // Only version, size and fps appear, and reading the text back gives a layout deep-equal to
    // the default. So every option the writer leaves out reads back as its default.
    EXPECT_EQ(LayoutToXml(layout), kDefaultLayoutText);
    Layout read;
    ASSERT_EQ(OpenLayoutText(kDefaultLayoutText, read), 0);
    EXPECT_TRUE(LayoutsDeepEqual(layout, read));
}

TEST_F(LayoutFileTest, SmallLayoutMatchesTheGoldenFile) {
    const auto layout = BuildSmallLayout();
    const std::string golden = ReadWholeFile(GoldenPath("small_layout.tvl"));
    ASSERT_FALSE(golden.empty()) << "missing " << GoldenPath("small_layout.tvl");
    EXPECT_EQ(LayoutToXml(*layout), golden);

    Layout read;
    // Relative picture names are resolved against the folder set before reading, so the paths come
    // back equal to the builder's.
    read.folder = "/pictures/";
    ASSERT_EQ(ReadLayoutText(golden, read), 0);
    EXPECT_TRUE(LayoutsDeepEqual(*layout, read));
}

TEST_F(LayoutFileTest, RichLayoutSavesAndReadsBackEqual) {
    auto layout = BuildRichLayout(Folder());
    const std::string path = PathOf("rich.tvl");
    ASSERT_EQ(SaveOverWhatIsThere(path, *layout), 0);
    // Saving records the saved file's folder in the layout.
    EXPECT_EQ(layout->folder, Folder());

    const std::string text = ReadWholeFile(path);
    EXPECT_NE(text.find("pic1=\"a.jpg\" pic2=\"b &amp; c.png\""), std::string::npos);
    EXPECT_NE(text.find("pic1=\"" + Folder() + "sub/w.jpg\" type=\"warp\""), std::string::npos);
    EXPECT_NE(text.find("<morph pic2=\"/elsewhere/c.jpg\" type=\"morphlink\">"), std::string::npos);
    // Lines end in LF alone, and indentation uses tabs, never runs of spaces.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find("  "), std::string::npos);  // TABs only

    Layout read;
    ASSERT_EQ(OpenLayoutFile(path, read), 0);
    EXPECT_EQ(read.folder, Folder());
    // Folder() ends in a separator, so parent_path gives the folder itself: opening made the
    // file's folder current.
    EXPECT_EQ(fs::current_path(), fs::path(Folder()).parent_path());
    EXPECT_TRUE(LayoutsDeepEqual(*layout, read));
    // What was read writes the same text again.
    EXPECT_EQ(LayoutToXml(read), text);

    // A relative path opens the same file and gives an absolute folder.
    fs::current_path(m_folder.parent_path());
    Layout relative;
    // The relative path is resolved against the directory set just above, and the folder and
    // picture paths still come out absolute.
    ASSERT_EQ(OpenLayoutFile(m_folder.filename().string() + "/rich.tvl", relative), 0);
    EXPECT_EQ(relative.folder, Folder());
    EXPECT_EQ(relative.morphs[0]->Pictures[0].PicturePath, Folder() + "a.jpg");
}

TEST_F(LayoutFileTest, SavingAndReadingIgnoreACommaDecimalLocale) {
    auto layout = BuildRichLayout(Folder());
    layout->folder = Folder();
    // The expected text is made in the test's starting locale, before the switch.
    const std::string expected = LayoutToXml(*layout);

    // The name is copied into a std::string because the pointer setlocale returns may be
    // overwritten by the next call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
    const std::string path = PathOf("locale.tvl");
    const int saved = SaveOverWhatIsThere(path, *layout);
    Layout read;
    const int opened = OpenLayoutFile(path, read);
    // The locale is restored before any ASSERT can return early, so a failure cannot leave later
    // tests in de_DE.
    std::setlocale(LC_ALL, previous.c_str());

    ASSERT_EQ(saved, 0);
    ASSERT_EQ(opened, 0);
    EXPECT_EQ(ReadWholeFile(path), expected);
    EXPECT_TRUE(LayoutsDeepEqual(*layout, read));
}

TEST_F(LayoutFileTest, CompositeFirstKeyFrameIsSavedWithoutPositions) {
    auto layout = LayoutBuilder()
                      .AddMorph(MorphTypeComposite)
                      .AddDot(5, 5)
                      .AddKeyFrame(2000)
                      .AddKeyDot(7, 8)
                      .AddKeyFrame(6000)
                      .AddKeyDot(9, 10)
                      .Build();
    // X2 is given a nonzero value so that the zeroing by the save can be seen.
    layout->morphs[0]->KeyFrames.at(2000).KeyDots[0].X2 = 4;
    ASSERT_EQ(SaveOverWhatIsThere(PathOf("c.tvl"), *layout), 0);
    // The save zeroes the first key frame's positions in the layout in memory too, not only in the
    // file, so the layout and what is read back stay deep-equal.
    const KeyDot& zeroed = layout->morphs[0]->KeyFrames.at(2000).KeyDots[0];
    EXPECT_EQ(zeroed.X, 0.0f);
    EXPECT_EQ(zeroed.Y, 0.0f);
    EXPECT_EQ(zeroed.X2, 0.0f);
    // Only the first key frame is zeroed; the one at 6000 keeps its position.
    EXPECT_EQ(layout->morphs[0]->KeyFrames.at(6000).KeyDots[0].X, 9.0f);

    Layout read;
    ASSERT_EQ(OpenLayoutFile(PathOf("c.tvl"), read), 0);
    EXPECT_TRUE(LayoutsDeepEqual(*layout, read));
}

TEST_F(LayoutFileTest, OutputOptionsAreWrittenOnlyWhenTheyDiffer) {
    Layout layout;
    // The default quality is 75. An endquality of 10 makes the quality element appear, carrying
    // both values.
    layout.settings.endquality = 10;
    EXPECT_NE(LayoutToXml(layout).find("<quality value=\"75\" endquality=\"10\"/>"),
              std::string::npos);
    // With endquality back at 0 the element disappears, so 0 counts as its default here.
    layout.settings.endquality = 0;
    EXPECT_EQ(LayoutToXml(layout).find("<quality"), std::string::npos);
    // A threshold of 0 brings out the morph_alpha element even though its own value is 0.
    layout.settings.treshhold = 0;
    // The default output type is written as "prompt". The codec's & and " come out as &amp; and
    // &quot; and read back unchanged.
    layout.settings.codec = "a&\"b";
    const std::string text = LayoutToXml(layout);
    EXPECT_NE(text.find("<morph_alpha value=\"0\" treshhold=\"0\"/>"), std::string::npos);
    EXPECT_NE(text.find("<output type=\"prompt\" codec=\"a&amp;&quot;b\" file=\"\"/>"),
              std::string::npos);
    Layout read;
    ASSERT_EQ(ReadLayoutText(text, read), 0);
    EXPECT_EQ(read.settings.codec, "a&\"b");
    EXPECT_EQ(read.settings.treshhold, 0);
}

TEST_F(LayoutFileTest, OlderOptionsAndTheControlBlockAreRead) {
    const std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<ilos_tavrolin_layout><options>"
        "<quality value=\"60\"/><jpeg_quality value=\"40\"/>"
        "<gif_options loop=\"9\"/>"
        "<swf_options endquality=\"30\" waitload=\"1\" playonce=\"1\" makehtml=\"1\"/>"
        "<direction value=\"sideways\"/><output type=\"tga\"/><morph_alpha value=\"1\"/>"
        "<size width=\"0\" height=\"200\"/>"
        "</options>"
        "<morphs><morph pic1=\"a.jpg\"/><other/></morphs>"
        "<control><require_version value=\"3.5\"/><automatic_render value=\"1\"/>"
        "<messages><message type=\"after-render\" hwnd=\"12\" msg=\"1024\" data=\"-3\"/>"
        "<message type=\"at-close\"/><note/><message/></messages></control>"
        "</ilos_tavrolin_layout>";
    Layout layout;
    // The folder set before reading makes "a.jpg" become "/base/a.jpg" (758).
    layout.folder = "/base/";
    ASSERT_EQ(ReadLayoutText(text, layout), 0);
    const OutputSettings& s = layout.settings;
    EXPECT_EQ(s.quality, 60);    // "quality" wins over "jpeg_quality"
    EXPECT_EQ(s.endquality, 0);  // "quality" without "endquality"
    EXPECT_EQ(s.loop, 1);        // play once
    EXPECT_EQ(s.waitload, 1);
    EXPECT_EQ(s.makehtml, 1);
    // The unknown direction "sideways" falls back to playing forward.
    EXPECT_EQ(s.direction, ToInt(PlayDirection::PlayForward));
    // The type "tga" is read as the TGA output.
    EXPECT_EQ(s.output, ToInt(OutputType::OutputTga));
    EXPECT_EQ(s.treshhold, 128);  // no "treshhold" attribute
    EXPECT_EQ(s.width, 0);        // a zero width makes the whole size missing
    EXPECT_EQ(s.height, 0);
    // The unknown child <other/> among the morphs is skipped, leaving one morph.
    ASSERT_EQ(layout.MorphCount(), 1);
    EXPECT_EQ(layout.morphs[0]->Pictures[0].PicturePath, "/base/a.jpg");
    // The default bounds were taken from 320 x 200 while the morphs were read.
    EXPECT_EQ(layout.morphs[0]->Options.X2[0], 319);
    EXPECT_EQ(layout.morphs[0]->Options.Y2[0], 199);

    const LayoutControl& c = layout.control;
    EXPECT_EQ(c.require_version, 3.5f);
    EXPECT_EQ(c.close_after_render, 0);
    EXPECT_EQ(c.automatic_render, 1);
    // The <note/> among the messages is skipped, while a <message/> with no attributes still
    // counts and gives an all-zero message (771).
    ASSERT_EQ(c.messages.size(), 3u);
    EXPECT_EQ(c.messages[0],
              (ControlMessage{ToInt(MessageTrigger::TriggerAfterRender), 12, 1024, -3}));
    EXPECT_EQ(c.messages[1], (ControlMessage{ToInt(MessageTrigger::TriggerAtClose), 0, 0, 0}));
    EXPECT_EQ(c.messages[2], (ControlMessage{}));

    // Saving drops the control block.
    const std::string saved = LayoutToXml(layout);
    EXPECT_EQ(saved.find("require_version"), std::string::npos);
    EXPECT_EQ(saved.find("message"), std::string::npos);
}

// Each case goes through both the file path and the byte reader, and both must answer the same
// code.
TEST_F(LayoutFileTest, OpeningAnswersEveryKindOfBadFile) {
    struct Case {
        const char* name;
        std::string bytes;
        int result;
    } cases[] = {
        // Cut short before its first two bytes, as a copy under way leaves it.
        {"empty", "", XmlSyntaxError},
        {"one byte", "<", XmlSyntaxError},
        {"another byte", "x", UnknownFileFormat},
        {"bom", "\xEF\xBB\xBF<?xml version=\"1.0\"?><ilos_tavrolin_layout/>", UnknownFileFormat},
        {"other root", "<?xml version=\"1.0\"?><layout/>", NotALayout},
        {"no element", "<?xml version=\"1.0\"?>", XmlSyntaxError},
        {"syntax", "<?xml version=\"1.0\"?><ilos_tavrolin_layout><options>", XmlSyntaxError},
        {"text", "hello", UnknownFileFormat},
        {"not xml", "<?php echo 1; ?>", NotXml},
        {"nul", std::string("<?xml version=\"1.0\"?>\0<ilos_tavrolin_layout/>", 44),
         XmlSyntaxError},
    };
    for (const Case& c : cases) {
        const std::string path = PathOf("bad.tvl");
        WriteWholeFile(path, c.bytes);
        Layout layout;
        EXPECT_EQ(OpenLayoutFile(path, layout), c.result) << c.name;
        Layout fromData;
        EXPECT_EQ(ReadLayoutData(c.bytes, fromData), c.result) << c.name;
    }
    Layout layout;
    EXPECT_EQ(OpenLayoutFile(PathOf("missing.tvl"), layout), FileOpenFailed);
    // The text entry point answers NotXml for a byte-order mark or leading space, where the byte
    // reader answered UnknownFileFormat.
    EXPECT_EQ(OpenLayoutText("\xEF\xBB\xBF<?xml version=\"1.0\"?><ilos_tavrolin_layout/>", layout),
              NotXml);
    EXPECT_EQ(OpenLayoutText(" <?xml version=\"1.0\"?><ilos_tavrolin_layout/>", layout), NotXml);
    EXPECT_EQ(OpenLayoutText("<?xml version=\"1.0\"?><ilos_tavrolin_layout/>", layout), 0);
    // A layout read from text alone has no file, so its folder stays empty.
    EXPECT_EQ(layout.folder, "");
}

TEST_F(LayoutFileTest, KeyFrameBombsAreRefusedAsPastTheLayoutsCap) {
    // 2000 dots and one older point list of 2002 points ask for 2000 complete key frames.
    std::string many = "<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs><morph><dots>";
    for (int i = 0; i < 2000; ++i) many += "<dot/>";
    many += "<dot><points type=\"manual\">";
    for (int i = 0; i < 2002; ++i) many += "<point/>";
    many += "</points></dot></dots></morph></morphs></ilos_tavrolin_layout>";
    Layout layout;
    // The 2001 dots times 2000 key frames come to 4,002,000 key dots, just past the 4,000,000 cap.
    EXPECT_EQ(ReadLayoutText(many, layout), TooManyDots);

    // Plain key frames that validation would complete for 1000 dots each.
    std::string frames = "<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs><morph><dots>";
    for (int i = 0; i < 1000; ++i) frames += "<dot/>";
    frames += "</dots><keyframes>";
    for (int i = 0; i <= 5000; ++i)
        frames += "<keyframe location=\"" + std::to_string(i * 0.02) + "\"/>";
    frames += "</keyframes></morph></morphs></ilos_tavrolin_layout>";
    EXPECT_EQ(ReadLayoutText(frames, layout), TooManyDots);

    // Far below the limit the same shapes read.
    std::string few = "<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs><morph><dots>";
    for (int i = 0; i < 20; ++i) few += "<dot/>";
    few += "<dot><points type=\"manual\">";
    for (int i = 0; i < 202; ++i) few += "<point/>";
    few += "</points></dot></dots></morph></morphs></ilos_tavrolin_layout>";
    // Here 21 dots and 200 key frames come to 4,200 key dots, far below the cap.
    ASSERT_EQ(ReadLayoutText(few, layout), 0);
    // 202 points give 200 key frames, the same ratio as in the refused case.
    EXPECT_EQ(layout.morphs[0]->KeyFrames.size(), 200u);
}

TEST_F(LayoutFileTest, SavingCannotCreateTheFile) {
    Layout layout;
    // The missing folders are not created, so the save fails before anything is written.
    EXPECT_EQ(SaveOverWhatIsThere(PathOf("no/such/folder/x.tvl"), layout), FileOpenFailed);
}

TEST_F(LayoutFileTest, FailedWriteKeepsThePreviousFile) {
    const std::string path = PathOf("keep.tvl");
    WriteWholeFile(path, "previous content");
    auto layout = BuildRichLayout(Folder());

    // Files may not grow past 100 bytes: the write fails part way.
    struct sigaction ignore {};
    struct sigaction previousAction {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previousAction);
    rlimit previousLimit{};
    getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit small = previousLimit;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = SaveOverWhatIsThere(path, *layout);
    // Limit and handler are restored before any assertion, so a failure cannot leave them in place
    // for later tests.
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    sigaction(SIGXFSZ, &previousAction, nullptr);

    EXPECT_EQ(result, FileWriteFailed);
    EXPECT_EQ(ReadWholeFile(path), "previous content");
    int files = 0;
    // Only regular files are counted: the kept target is the single one, so the partly written
    // temporary file was removed.
    for (const auto& entry : fs::directory_iterator(m_folder)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);  // no temporary file left behind

    // A target that cannot be replaced is refused, and it stays as it was.
    fs::create_directories(PathOf("folder.tvl/inner"));
    // A directory in the target's place gives FileOpenFailed, and its contents survive.
    EXPECT_EQ(SaveOverWhatIsThere(PathOf("folder.tvl"), *layout), FileOpenFailed);
    EXPECT_TRUE(fs::is_directory(PathOf("folder.tvl/inner")));
}

TEST_F(LayoutFileTest, SavingReplacesTheFileAndKeepsItsPermissions) {
    const std::string path = PathOf("perm.tvl");
    WriteWholeFile(path, "old");
    // Mode 0640 is away from a usual default, so the replacement file visibly takes the old file's
    // mode.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Layout layout;
    ASSERT_EQ(SaveOverWhatIsThere(path, layout), 0);
    EXPECT_EQ(ReadWholeFile(path), kDefaultLayoutText);
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(LayoutFileTest, SavingThroughASymbolicLinkReplacesTheFileItPointsTo) {
    const std::string real = PathOf("real.tvl");
    const std::string link = PathOf("link.tvl");
    WriteWholeFile(real, "old");
    fs::create_symlink(real, link);
    Layout layout;
    ASSERT_EQ(SaveOverWhatIsThere(link, layout), 0);
    // The link itself stays a link, while the file it points to receives the new content.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(real), kDefaultLayoutText);
}

TEST_F(LayoutFileTest, SavingRefusesWhatIsNotARegularFile) {
    // Each path is a special file that saving must refuse without waiting on it or replacing it.
    const SpecialFilesFolder special;
    std::vector<std::string> paths = {special.fifo(), special.danglingLink(),
                                      special.loopingLink()};
    // A device node of our own (root only), so that a regression cannot touch /dev.
    const std::string device = special.path("null-device");
    // mknod succeeds only with root rights. Otherwise the device case is dropped, which is why 920
    // checks for four paths.
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) paths.push_back(device);
    Layout layout;
    for (const std::string& path : paths) {
        // The ten-second bound turns a save that would block, for example opening a FIFO, into a
        // failure instead of a stalled run.
        ExpectFinishesWithin(
            std::chrono::seconds(10),
            [&] { EXPECT_EQ(SaveOverWhatIsThere(path, layout), FileOpenFailed) << path; },
            "saving a layout over a special file");
    }
    // Every special file is still there and of the same kind, so refusing it replaced nothing.
    EXPECT_EQ(fs::symlink_status(special.fifo()).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_symlink(special.danglingLink()));
    EXPECT_FALSE(fs::exists(fs::read_symlink(special.danglingLink())));
    EXPECT_TRUE(fs::is_symlink(special.loopingLink()));
    if (paths.size() == 4) {
        EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character);
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(special.folder())) ++entries;
    EXPECT_EQ(entries, static_cast<int>(paths.size()) + 1);  // loop2 besides; no temporary file
}

TEST_F(LayoutFileTest, SavingOverAnotherUsersFileKeepsItsOwner) {
    // Only root can hand the file to another user and group.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const std::string path = PathOf("theirs.tvl");
    WriteWholeFile(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    // 02640 includes the setgid bit, so the check at 941 also covers that special bit.
    ASSERT_EQ(::chmod(path.c_str(), 02640), 0);
    Layout layout;
    ASSERT_EQ(SaveOverWhatIsThere(path, layout), 0);
    EXPECT_EQ(ReadWholeFile(path), kDefaultLayoutText);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Owner and group are those of the old file, not of the process that saved.
    EXPECT_EQ(info.st_uid, 12345u);
    EXPECT_EQ(info.st_gid, 23456u);
    EXPECT_EQ(info.st_mode & 07777, 02640u);
}

TEST_F(LayoutFileTest, ReadingRefusesWhatIsNotARegularFile) {
    // A FIFO waited for a writer forever; /dev/zero never ends.
    const SpecialFilesFolder special;
    // The folder itself is included, so a directory is refused too, by all three readers.
    for (const std::string& path :
         {special.fifo(), std::string("/dev/zero"), std::string("/dev/null"),
          special.danglingLink(), special.loopingLink(), Folder()}) {
        ExpectFinishesWithin(
            std::chrono::seconds(10),
            [&] {
                Layout layout;
                EXPECT_EQ(OpenLayoutFile(path, layout), FileOpenFailed) << path;
                EXPECT_EQ(ReadLayoutFile(path, layout), FileOpenFailed) << path;
                EXPECT_EQ(ReadLegacyLayoutFile(path, false, layout), FileOpenFailed) << path;
            },
            "reading a layout from a special file");
    }
}

// A layout past the caps is refused naming the cap it met, never as a shortage of memory.
TEST_F(LayoutFileTest, DotCountsPastTheCapAreRefused) {
    // Loading the built-in language text makes LastEngineMessage carry the English sentences
    // compared below.
    LoadLanguageText(BuiltInLanguageText());
    const std::string morphCap =
        "A morph holds at most 10,000 dots, and this layout has one with more.";
    const std::string layoutCap =
        "A layout holds at most 4,000,000 dots and key dots once its linked morphs share their "
        "dots, and this layout would hold more.";
    const auto layoutOf = [](const std::string& morphs) {
        return "<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs>" + morphs +
               "</morphs></ilos_tavrolin_layout>";
    };
    const auto repeat = [](const std::string& piece, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += piece;
        return out;
    };
    struct Case {
        const char* name;
        std::string morphs;
        int result;
        std::string why;
    } cases[] = {
        {"at the cap", "<morph><dots>" + repeat("<dot/>", MaxDotsPerMorph) + "</dots></morph>", 0,
         ""},
        {"one past", "<morph><dots>" + repeat("<dot/>", MaxDotsPerMorph + 1) + "</dots></morph>",
         TooManyDots, morphCap},
        // Validation would make a dot of every key dot.
        {"key dots past",
         "<morph><keyframes><keyframe location=\"50\">" + repeat("<keydot/>", MaxDotsPerMorph + 1) +
             "</keyframe></keyframes></morph>",
         TooManyDots, morphCap},
        // Every linked morph would get the head's 1000 dots: 5,001,000 in all.
        {"long link group",
         "<morph><dots>" + repeat("<dot/>", 1000) + "</dots></morph>" +
             repeat("<morph type=\"morphlink\"/>", 5000),
         TooManyDots, layoutCap},
        {"short link group",
         "<morph><dots>" + repeat("<dot/>", 1000) + "</dots></morph>" +
             repeat("<morph type=\"morphlink\"/>", 50) + "<morph type=\"warp\"/>" +
             repeat("<morph type=\"morphlink\"/>", 5000),
         0, ""},
    };
    for (const Case& c : cases) {
        Layout layout;
        // Clearing the message first lets an accepted case show an empty message and stops a
        // message left from an earlier case from passing.
        SetLastEngineMessage("");
        // "long link group": 1000 dots in the head and 1000 in each of 5000 linked morphs make
        // 5,001,000. In the short group the warp ends the group, so the 5000 linked morphs after
        // it follow the warp, not the head's 1000 dots, and the layout reads.
        EXPECT_EQ(ReadLayoutText(layoutOf(c.morphs), layout), c.result) << c.name;
        EXPECT_EQ(LastEngineMessage(), c.why) << c.name;
    }
}

TEST_F(LayoutFileTest, LayoutSizeIsCappedWhereTheWritersCanFollow) {
    // 2147483647 x 2147483647 once reached the AVI writer and overflowed its frame size.
    Layout layout;
    // Sizes beyond the cap, including a height past the int range, are clamped to MaxLayoutSide
    // rather than refused.
    ASSERT_EQ(ReadLayoutText("<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><size "
                             "width=\"2147483647\" height=\"99999999999\"/></options>"
                             "<morphs><morph/></morphs></ilos_tavrolin_layout>",
                             layout),
              0);
    EXPECT_EQ(layout.settings.width, MaxLayoutSide);
    EXPECT_EQ(layout.settings.height, MaxLayoutSide);
    // The default bounds of the morph are taken from the clamped size, one less than the side.
    EXPECT_EQ(layout.morphs[0]->Options.X2[0], MaxLayoutSide - 1);
    ASSERT_EQ(ReadLayoutText("<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><size "
                             "width=\"16384\" height=\"77\"/></options></ilos_tavrolin_layout>",
                             layout),
              0);
    // 16384 and 77 are kept as given, so a side of 16384 lies within the cap.
    EXPECT_EQ(layout.settings.width, 16384);
    EXPECT_EQ(layout.settings.height, 77);
}
