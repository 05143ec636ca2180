/*
 * Tests the reader of early binary layout files. LegacyFile builds each byte image field by field,
 * and Read feeds it through the general ReadLayoutData, which picks the legacy reader from the
 * magic. The cases cover the fixed settings and whole-pixel dots of version 1.0, and the
 * quarter-pixel dots, delays and flag words of version 1.45. They also cover points sections
 * turned into timeline or picture key frames, short files that read as zeros, refused counts and
 * caps, the 32-bit stream helper, and path conversion when a real file is opened by its magic.
 */
#include "engine/layout_files/legacy_layout_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/layout_files/layout_reader.h"
#include "engine/model/layout.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "tests/support/hostile_files.h"

namespace {

// Builds a legacy file from the fields of its byte layout.
struct LegacyFile {
    // Selects the magic and leaves out the block of fields that only version 1.45 files have.
    bool version10 = false;
    int frames = 15, width = 320, height = 240, fps100 = 1500, f1 = 0x0300, hold = 0;
    int delaysFlag = 0;
    int quality = 75, renderSpeed = 1, pointsMode = 0, pointsPerDot = 0, loop = 0, f2 = 0;
    int bounds[8] = {0, 319, 0, 239, 0, 319, 0, 239};
    int32_t background = 0xFFFFFF, dotColor = 0;
    int scheme = 2, style = 0;
    std::string path1 = "a.jpg", path2 = "b.jpg";
    int dotCount = -1;        // the number of dot records unless set
    std::vector<int> dots;    // four values per dot
    std::vector<int> delays;  // two values per dot
    std::vector<int> points;  // (x, y) pairs

    // Writes the fields in the reader's order. Counts and path lengths come from the vectors and
    // strings unless dotCount overrides them, so a test can claim a count the data does not back.
    std::string Bytes() const {
        std::string out;
        // Low byte first, and only the low 16 bits survive: 0xFFFF reads back as -1, while 0x1F01
        // keeps both of its bytes.
        auto i16 = [&](int v) {
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>((v >> 8) & 0xFF);
        };
        auto i32 = [&](int32_t v) {
            for (int s = 0; s < 32; s += 8) out += static_cast<char>((v >> s) & 0xFF);
        };
        i16(version10 ? 0x6606 : 0x6616);
        i16(frames);
        i16(width);
        i16(height);
        i16(fps100);
        i16(f1);
        i16(hold);
        i16(delaysFlag);
        // This block sits between the delays flag and the bounds only in 1.45 files. Its four
        // 32-bit words and two fixed 16-bit words are never varied by any test.
        if (!version10) {
            for (int k = 0; k < 4; ++k) i32(0x7F7F7F7F);
            i16(quality);
            i16(renderSpeed);
            i16(pointsMode);
            i16(pointsPerDot);
            i16(0x5555);
            i16(loop);
            i16(f2);
            i16(0x5555);
        }
        for (int b : bounds) i16(b);
        i32(background);
        i32(dotColor);
        // The shift binds tighter than the OR, so the scheme fills the low byte and the style the
        // high byte: scheme 5 with style 3 is written as 0x0305.
        i16(scheme | style << 8);
        // The default of -1 writes the number of whole dot records, dots.size() / 4.
        i16(dotCount >= 0 ? dotCount : static_cast<int>(dots.size() / 4));
        // Both lengths come before both paths, and the path bytes follow with no terminator.
        i16(static_cast<int>(path1.size()));
        i16(static_cast<int>(path2.size()));
        out += path1;
        out += path2;
        // Dot records, then delays, then points, with nothing between them; a section whose vector
        // is empty adds no bytes.
        for (int v : dots) i16(v);
        for (int v : delays) i16(v);
        for (int v : points) i16(v);
        return out;
    }
};

// Goes through the general reader, so the format is chosen by the magic in the bytes and not by
// any flag passed in.
int Read(const LegacyFile& file, Layout& layout) {
    return ReadLayoutData(file.Bytes(), layout);
}

}  // namespace

// A 1.0 file stores no quality, speed or loop, so fixed values are expected whatever the builder
// holds. A single hold count fills both hold frames. Dot values are whole pixels moved by 2: 10
// reads as 12, and -4 as -2.
TEST(LegacyLayoutReaderTest, Version10SetsItsFixedSettingsAndWholePixelDots) {
    LegacyFile file;
    file.version10 = true;
    file.frames = 25;
    file.width = 640;
    file.height = 480;
    file.hold = 3;
    file.f1 = 0x1F01;  // open after render, pictures, triangles, dots, smooth
    file.bounds[1] = 639;
    file.bounds[3] = 479;
    file.bounds[4] = 10;
    file.background = 0x00112233;
    file.dotColor = 0x00445566;
    file.scheme = 5;
    file.style = 3;
    // Two dots of four values each: (x1, y1, x2, y2).
    file.dots = {10, 20, 30, 40, -4, -8, 0, 0};
    Layout layout;
    ASSERT_EQ(Read(file, layout), 0);
    const OutputSettings& s = layout.settings;
    EXPECT_EQ(s.version, 1.0f);
    EXPECT_EQ(s.quality, 75);
    EXPECT_EQ(s.render_speed, 1);
    EXPECT_EQ(s.loop, 0);
    EXPECT_EQ(s.makehtml, 1);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.fps, 15.0f);
    EXPECT_EQ(s.open_after_render, 1);
    ASSERT_EQ(layout.MorphCount(), 1);
    const Morph& m = *layout.morphs[0];
    EXPECT_EQ(m.Type, MorphTypeMorph);
    EXPECT_EQ(m.Options.Frames, 25);
    EXPECT_EQ(m.Options.HoldFrames[0], 3);
    EXPECT_EQ(m.Options.HoldFrames[1], 3);
    EXPECT_EQ(m.Options.DrawPicture[0], 1);
    EXPECT_EQ(m.Options.DrawPicture[1], 1);
    EXPECT_EQ(m.Options.DrawTriangles, 1);
    EXPECT_EQ(m.Options.DrawDots, 1);
    EXPECT_EQ(m.Options.Smooth, 1);
    EXPECT_EQ(m.Options.HideCornerDots, 0);
    EXPECT_EQ(m.Options.X2[0], 639);
    EXPECT_EQ(m.Options.Y2[0], 479);
    EXPECT_EQ(m.Options.X1[1], 10);
    EXPECT_EQ(m.Options.BackgroundColor, 0x112233);
    EXPECT_EQ(m.Options.DotColor, 0x445566);
    EXPECT_EQ(m.Options.DotScheme, 5);
    EXPECT_EQ(m.Options.DotStyle, 3);
    EXPECT_EQ(m.Pictures[0].PicturePath, "a.jpg");
    EXPECT_EQ(m.Pictures[1].PicturePath, "b.jpg");
    ASSERT_EQ(m.Dots.size(), 2u);
    EXPECT_EQ(m.Dots[0].X[0], 12.0f);
    EXPECT_EQ(m.Dots[0].Y[0], 22.0f);
    EXPECT_EQ(m.Dots[0].X[1], 32.0f);
    EXPECT_EQ(m.Dots[0].Y[1], 42.0f);
    EXPECT_EQ(m.Dots[1].X[0], -2.0f);
    EXPECT_EQ(m.Dots[0].Color, -1);
    EXPECT_TRUE(m.DelayStart.empty());
}

// In 1.45 files, dot values are quarter pixels moved by 2: 10 becomes 10 / 4 + 2 = 4.5, and 40
// becomes 12. The fps is stored times 100 (2997 gives 29.97), and delays are stored in hundredths
// (2000 gives 20, 6050 gives 60.5).
TEST(LegacyLayoutReaderTest, Version145ReadsQuarterPixelsAndItsFlags) {
    LegacyFile file;
    file.fps100 = 2997;
    file.quality = 90;
    file.renderSpeed = 4;
    file.loop = 5;
    file.f2 = 0x1000 | 0x0200 | 0x0100 | 40;  // make HTML, play once, wait, end quality 40
    file.dots = {10, 20, 30, 40};
    // With the delays flag set, two values per dot follow the dot records.
    file.delaysFlag = 1;
    file.delays = {2000, 6050};
    Layout layout;
    ASSERT_EQ(Read(file, layout), 0);
    const OutputSettings& s = layout.settings;
    EXPECT_EQ(s.version, 1.45f);
    EXPECT_EQ(s.fps, 29.97f);
    EXPECT_EQ(s.quality, 90);
    EXPECT_EQ(s.render_speed, 4);
    EXPECT_EQ(s.loop, 1);
    EXPECT_EQ(s.endquality, 40);
    EXPECT_EQ(s.waitload, 1);
    EXPECT_EQ(s.makehtml, 1);
    const Morph& m = *layout.morphs[0];
    EXPECT_EQ(m.Dots[0].X[0], 4.5f);
    EXPECT_EQ(m.Dots[0].Y[0], 7.0f);
    EXPECT_EQ(m.Dots[0].X[1], 9.5f);
    EXPECT_EQ(m.Dots[0].Y[1], 12.0f);
    EXPECT_EQ(m.DelayStart, std::vector<float>{20.0f});
    EXPECT_EQ(m.DelayEnd, std::vector<float>{60.5f});
}

// Each case changes only the first flag word and checks the direction, the morph type, the
// triangle scheme and colour, and the corner-dot flag that it yields.
TEST(LegacyLayoutReaderTest, FlagsOfTheFirstWord) {
    struct Case {
        int f1;
        int direction, type, triangleScheme, triangleColor, hideCorners;
    } cases[] = {
        {0x2100, ToInt(PlayDirection::PlayForward), MorphTypeWarp,
         ToInt(LineColorScheme::LineSchemeSolid), 0x000000, 0},
        {0x2300, ToInt(PlayDirection::PlayForward), MorphTypeMorph,
         ToInt(LineColorScheme::LineSchemeSolid), 0x000000, 0},
        {0x0030, ToInt(PlayDirection::PlayBoth), MorphTypeMorph,
         ToInt(LineColorScheme::LineSchemeSolid), 0x000000, 0},
        {0x0010, ToInt(PlayDirection::PlayForward), MorphTypeMorph,
         ToInt(LineColorScheme::LineSchemeSolid), 0x000000, 0},
        {0x0020, ToInt(PlayDirection::PlayBackward), MorphTypeMorph,
         ToInt(LineColorScheme::LineSchemeSolid), 0x000000, 0},
        {0x00C0, ToInt(PlayDirection::PlayForward), MorphTypeMorph,
         ToInt(LineColorScheme::LineSchemeInverse), 0xFFFFFF, 0},
        {0x0080, ToInt(PlayDirection::PlayForward), MorphTypeMorph,
         ToInt(LineColorScheme::LineSchemeSolid), 0xFFFFFF, 0},
        {0x0040, ToInt(PlayDirection::PlayForward), MorphTypeMorph,
         ToInt(LineColorScheme::LineSchemeSolid), 0x000000, 0},
        {0x8000, ToInt(PlayDirection::PlayForward), MorphTypeMorph,
         ToInt(LineColorScheme::LineSchemeSolid), 0x000000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f1);
        LegacyFile file;
        file.f1 = c.f1;
        Layout layout;
        ASSERT_EQ(Read(file, layout), 0);
        const Morph& m = *layout.morphs[0];
        EXPECT_EQ(layout.settings.direction, c.direction);
        EXPECT_EQ(m.Type, c.type);
        EXPECT_EQ(m.Options.TriangleScheme, c.triangleScheme);
        EXPECT_EQ(m.Options.TriangleColor, c.triangleColor);
        EXPECT_EQ(m.Options.HideCornerDots, c.hideCorners);
        // A warp has one picture, so its second path repeats the first.
        if (c.type == MorphTypeWarp) {
            EXPECT_EQ(m.Pictures[1].PicturePath, "a.jpg");
        }
    }
}

// Points come round by round, each round giving one point per dot: dot 0 gets (1,2), then dot 1
// gets (3,4), then dot 0 gets (10,11), and so on. These are whole pixels moved by 2. Of four
// points per dot, the first and last set the dot's ends, and the middle two become key frames at
// 3333 and 6667.
TEST(LegacyLayoutReaderTest, PointsBecomeKeyFrames) {
    LegacyFile timeline;
    timeline.pointsMode = 1;
    timeline.pointsPerDot = 4;
    timeline.dots = {0, 0, 0, 0, 0, 0, 0, 0};
    // picture 1, key frames at 33.33 and 66.67 percent, picture 2; two dots each
    timeline.points = {1, 2, 3, 4, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
    Layout layout;
    ASSERT_EQ(Read(timeline, layout), 0);
    const Morph& m = *layout.morphs[0];
    EXPECT_EQ(m.Dots[0].X[0], 3.0f);
    EXPECT_EQ(m.Dots[1].Y[0], 6.0f);
    EXPECT_EQ(m.Dots[0].X[1], 32.0f);
    EXPECT_EQ(m.Dots[1].Y[1], 35.0f);
    ASSERT_EQ(m.KeyFrames.size(), 2u);
    const KeyFrame& a = m.KeyFrames.at(3333);
    const KeyFrame& b = m.KeyFrames.at(6667);
    ASSERT_EQ(a.KeyDots.size(), 2u);
    ASSERT_EQ(b.KeyDots.size(), 2u);
    EXPECT_EQ(a.KeyDots[0].X, 12.0f);
    EXPECT_EQ(a.KeyDots[1].Y, 15.0f);
    EXPECT_EQ(b.KeyDots[0].X, 22.0f);
    EXPECT_EQ(b.KeyDots[1].Y, 25.0f);
    // A key dot made from a point keeps the default fade of 50.
    EXPECT_EQ(b.KeyDots[1].Fade, 50.0f);

    // In pictures mode, each picture side has pointsPerDot points. The second point is that side's
    // key frame at 100 % (location 10000), so 5 reads as 7 and 8 as 10. The dot's second end comes
    // from picture 2's first point: 2 reads as 4.
    LegacyFile pictures;
    pictures.pointsMode = 2;
    pictures.pointsPerDot = 2;
    pictures.dots = {0, 0, 0, 0};
    // picture 1, picture 1 at 100 %, picture 2, picture 2 at 100 %
    pictures.points = {1, 1, 5, 6, 2, 2, 7, 8};
    // The same Layout is reused, so this also shows that the reader clears what the timeline case
    // left behind.
    ASSERT_EQ(Read(pictures, layout), 0);
    const Morph& p = *layout.morphs[0];
    EXPECT_TRUE(p.KeyFrames.empty());
    ASSERT_EQ(p.PictureKeyFrames[0].size(), 1u);
    ASSERT_EQ(p.PictureKeyFrames[1].size(), 1u);
    EXPECT_EQ(p.PictureKeyFrames[0].at(10000).KeyDots[0].X, 7.0f);
    EXPECT_EQ(p.PictureKeyFrames[1].at(10000).KeyDots[0].Y, 10.0f);
    EXPECT_EQ(p.Dots[0].X[1], 4.0f);

    // With an unknown mode the points are not read, so the dot comes from its record: 0 + 2 = 2.
    LegacyFile ignored = timeline;
    ignored.pointsMode = 3;  // unknown modes read no points
    ASSERT_EQ(Read(ignored, layout), 0);
    EXPECT_TRUE(layout.morphs[0]->KeyFrames.empty());
    EXPECT_EQ(layout.morphs[0]->Dots[0].X[0], 2.0f);
}

TEST(LegacyLayoutReaderTest, ShortFilesReadAsZerosButCountsMustBeHonest) {
    LegacyFile cut;
    cut.dots = {10, 20, 30, 40, 50, 60, 70, 80};
    std::string bytes = cut.Bytes();
    // Cutting six bytes drops three 16-bit values. The second dot's X[0] of 50 reads as 50 / 4 + 2
    // = 14.5, and its missing values read as 0 and become 2.
    bytes.resize(bytes.size() - 6);  // the second dot keeps only its first value
    Layout layout;
    ASSERT_EQ(ReadLayoutData(bytes, layout), 0);
    const Morph& m = *layout.morphs[0];
    ASSERT_EQ(m.Dots.size(), 2u);
    EXPECT_EQ(m.Dots[1].X[0], 14.5f);
    EXPECT_EQ(m.Dots[1].Y[0], 2.0f);
    EXPECT_EQ(m.Dots[1].Y[1], 2.0f);

    // A path cut short keeps the bytes that are there.
    LegacyFile shortPath;
    shortPath.path2 = "pictures/b.jpg";
    bytes = shortPath.Bytes();
    // There are no dots, so the second path is the last thing in the file, and the cut removes its
    // last four characters.
    bytes.resize(bytes.size() - 4);
    ASSERT_EQ(ReadLayoutData(bytes, layout), 0);
    EXPECT_EQ(layout.morphs[0]->Pictures[1].PicturePath, "pictures/b");

    // Only the header: everything else is 0.
    bytes = LegacyFile().Bytes().substr(0, 7);
    // Seven bytes hold the magic, the frames, the width and only the low byte of the height: 240
    // is 0xF0, and the missing high byte reads as 0.
    ASSERT_EQ(ReadLayoutData(bytes, layout), 0);
    EXPECT_EQ(layout.settings.height, 0xF0);  // the low byte only
    EXPECT_EQ(layout.settings.fps, 0.0f);
    EXPECT_TRUE(layout.morphs[0]->Dots.empty());

    LegacyFile negative;
    negative.dotCount = 0xFFFF;  // -1
    // A dot count of -1 is refused with result 1 (NoMemory).
    EXPECT_EQ(Read(negative, layout), NoMemory);
    negative.dotCount = -1;
    negative.path1 = std::string(10, 'x');
    // L1 sits at offset 76: 16 bytes of header, 32 of the 1.45 block, 16 of bounds, 8 of colours,
    // 2 of scheme and 2 of dot count.
    std::string negativePath = negative.Bytes();
    negativePath[77] = '\xFF';  // high byte of L1: -246
    EXPECT_EQ(ReadLayoutData(negativePath, layout), NoMemory);

    // As many dots as a morph may hold, of 32767 points each, in a few bytes: refused before
    // anything is made.
    LegacyFile bomb;
    // MaxDotsPerMorph dots of 32767 points each would need far more bytes than the file holds, so
    // both points modes give FileReadFailed.
    bomb.pointsMode = 1;
    bomb.pointsPerDot = 32767;
    bomb.dotCount = MaxDotsPerMorph;
    EXPECT_EQ(Read(bomb, layout), FileReadFailed);
    bomb.pointsMode = 2;
    EXPECT_EQ(Read(bomb, layout), FileReadFailed);
    bomb.pointsPerDot = -5;  // counts as 0: without dots the section is empty
    bomb.dotCount = 0;
    EXPECT_EQ(Read(bomb, layout), 0);
}

TEST(LegacyLayoutReaderTest, DotsBeyondTheCapAreRefusedAtOnce) {
    // 48 bytes claiming 32767 dots, all read past the end as one point: the mesh of that took
    // 44 s before the count was refused.
    LegacyFile many;
    many.version10 = true;
    many.path1.clear();
    many.path2.clear();
    many.dotCount = 32767;
    const std::string bytes = many.Bytes();
    // 48 bytes is a 1.0 file with empty paths and no dots: 16 bytes of header, 16 of bounds, 8 of
    // colours and four 16-bit words.
    ASSERT_EQ(bytes.size(), 48u);
    // The built-in texts are loaded so that the refusal message compares equal to its English
    // wording.
    LoadLanguageText(BuiltInLanguageText());
    // The refusal names the cap, as a layout in the newer format does.
    const std::string why = "A morph holds at most 10,000 dots, and this layout has one with more.";
    ExpectFinishesWithin(
        std::chrono::seconds(10),
        [&] {
            Layout layout;
            // The message is reset before each read, so each expectation sees only the message of
            // that read.
            SetLastEngineMessage("");
            EXPECT_EQ(ReadLayoutData(bytes, layout), TooManyDots);
            EXPECT_EQ(LastEngineMessage(), why);
            // One dot past the cap is refused in a 1.45 file as well.
            many.dotCount = MaxDotsPerMorph + 1;
            SetLastEngineMessage("");
            EXPECT_EQ(Read(many, layout), TooManyDots);
            EXPECT_EQ(LastEngineMessage(), why);
        },
        "reading a legacy file of 32767 dots");
    // At the cap itself the file reads.
    many.dotCount = MaxDotsPerMorph;
    Layout layout;
    ASSERT_EQ(Read(many, layout), 0);
    EXPECT_EQ(layout.morphs[0]->Dots.size(), static_cast<size_t>(MaxDotsPerMorph));
}

TEST(LegacyLayoutReaderTest, KeyFramesBeyondTheLimitAreRefusedEvenWhenTheBytesArePresent) {
    LegacyFile file;
    file.pointsMode = 1;
    file.pointsPerDot = 2100;
    file.dotCount = 2000;
    std::string bytes = file.Bytes();
    // The appended zero bytes make the points section complete, so the refusal must come from the
    // key-dot limit. By the rule the points test shows, 2100 points per dot give 2098 timeline key
    // frames of 2000 key dots each.
    bytes.append(static_cast<size_t>(2000) * 4 * (2100 + 2) + 4 * 2000 * 2, '\0');
    Layout layout;
    EXPECT_EQ(ReadLayoutData(bytes, layout), TooManyDots);
}

TEST(LegacyLayoutReaderTest, Int32FromAStream) {
    std::istringstream in(std::string("\x01\x02\x03\x84\xFF\xFF\xFF\xFF\x05", 9));
    // The bytes are taken least significant first, so the high bit of 0x84 makes the result
    // negative. Four 0xFF bytes give -1. The single byte left is too few, so 0 is returned.
    EXPECT_EQ(ReadLegacyInt32(in), static_cast<int32_t>(0x84030201));
    EXPECT_EQ(ReadLegacyInt32(in), -1);
    EXPECT_EQ(ReadLegacyInt32(in), 0);  // one byte left
}

TEST(LegacyLayoutReaderTest, PathsBecomeUtf8AndFilesOpenByTheirMagic) {
    // Bytes above 0x7F become multi-byte UTF-8 sequences, while the ASCII path characters pass
    // through unchanged.
    EXPECT_EQ(Windows1252ToUtf8("C:\\Bilder\\\xE9t\xE9 \x80\x81.jpg"),
              "C:\\Bilder\\\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\xC2\x81.jpg");

    // The process id in the name keeps concurrent runs from sharing a folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("tavrolin_legacy_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The working directory is restored and the folder removed before any ASSERT, because a
    // failing ASSERT returns from the test and would skip that cleanup.
    const auto previous = std::filesystem::current_path();
    LegacyFile file;
    file.version10 = true;
    file.path1 =
        "D:\\Fotos\\M\xFC"
        "de.jpg";
    file.dots = {1, 2, 3, 4};
    const std::string path = (folder / "old.tvl").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << file.Bytes();
    }
    Layout layout;
    // OpenLayoutFile picks the legacy reader from the magic and sets layout.folder to the file's
    // folder with a trailing '/'.
    const int result = OpenLayoutFile(path, layout);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(layout.settings.version, 1.0f);
    EXPECT_EQ(layout.folder, folder.string() + "/");
    EXPECT_EQ(layout.morphs[0]->Pictures[0].PicturePath,
              "D:\\Fotos\\M\xC3\xBC"
              "de.jpg");
    EXPECT_EQ(layout.morphs[0]->Dots[0].X[0], 3.0f);

    Layout missing;
    // The layout is reset to one default morph before the open is tried, so the failed open still
    // leaves that morph.
    EXPECT_EQ(ReadLegacyLayoutFile((folder / "gone.tvl").string(), true, missing), FileOpenFailed);
    EXPECT_EQ(missing.MorphCount(), 1);  // the default morph stays
}
