/*
 * Checks the morph XML writer and reader against exact text and against the model a read produces.
 * Writer tests call the element writers directly or write a whole built layout, while reader tests
 * wrap morph elements in a 320 x 240 layout through ReadMorphs and inspect the morphs it yields.
 * Older element forms sit in one table of cases, each read into a fresh layout. Locations and
 * delays are percentages in the file, and key frame maps are keyed in hundredths of a percent, so
 * "33.33" is key 3333 and "100" is key 10000.
 */
#include "engine/layout_files/morph_xml.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/layout_files/layout_reader.h"
#include "engine/layout_files/layout_writer.h"
#include "tests/support/layout_builder.h"

namespace {

// Reads a layout of 320 x 240 whose "morphs" hold `morphs`.
int ReadMorphs(const std::string& morphs, Layout& layout) {
    // Picture paths read without a folder get this folder in front, which is why the cases expect
    // "C:\\L\\b.jpg" for a bare "b.jpg".
    layout.folder = "C:\\L\\";
    // The 320 x 240 size is the output size that default picture bounds come from; the cases treat
    // a return of 0 as a successful read.
    return ReadLayoutText(
        "<?xml version=\"1.0\"?><ilos_tavrolin_layout><options><size width=\"320\" "
        "height=\"240\"/></options><morphs>" +
            morphs + "</morphs></ilos_tavrolin_layout>",
        layout);
}

// The text of one morph's "options" element as the writer puts it at level 0.
std::string OptionsText(const MorphOptions& options) {
    std::string out;
    // Level 0 leaves the element's own lines untabbed and its children with one tab; 320 x 240
    // makes the full bounds 0..319 and 0..239.
    WriteMorphOptionsXml(out, options, 320, 240, 0);
    return out;
}

}  // namespace

TEST(MorphXmlTest, PicturePathsDependOnTypeAndFolder) {
    auto layout = LayoutBuilder()
                      .AddMorph(MorphTypeWarp)
                      .AddMorph(MorphTypeLinked)
                      .AddMorph(MorphTypeMorph)
                      .Build();
    // Paths whose folder matches this one byte for byte lose it on writing, so "C:\\L\\a.jpg"
    // becomes "a.jpg" while the "sub" path keeps its full folder.
    layout->folder = "C:\\L\\";
    layout->morphs[0]->Pictures[0].PicturePath = "C:\\L\\a.jpg";
    // A warp writes only pic1, and the read gives picture 2 the same path as picture 1, so this
    // second path only takes part in the read check.
    layout->morphs[0]->Pictures[1].PicturePath = "C:\\L\\a.jpg";
    layout->morphs[1]->Pictures[1].PicturePath = "C:\\L\\sub\\b.jpg";
    // A morph of the plain morph type writes no type attribute, and an empty path is still written
    // as pic1="".
    layout->morphs[2]->Pictures[0].PicturePath = "";
    layout->morphs[2]->Pictures[1].PicturePath = "c.jpg";
    const std::string text = LayoutToXml(*layout);
    EXPECT_NE(text.find("<morph pic1=\"a.jpg\" type=\"warp\">"), std::string::npos);
    EXPECT_NE(text.find("<morph pic2=\"C:\\L\\sub\\b.jpg\" type=\"morphlink\">"),
              std::string::npos);
    EXPECT_NE(text.find("<morph pic1=\"\" pic2=\"c.jpg\">"), std::string::npos);

    Layout read;
    // Reading with the same folder as writing turns "a.jpg" back into the full path it came from.
    read.folder = "C:\\L\\";
    ASSERT_EQ(ReadLayoutText(text, read), 0);
    EXPECT_EQ(read.morphs[0]->Pictures[0].PicturePath, "C:\\L\\a.jpg");
    EXPECT_EQ(read.morphs[0]->Pictures[1].PicturePath, "C:\\L\\a.jpg");  // warp: picture 1
    EXPECT_EQ(read.morphs[1]->Pictures[0].PicturePath, "");
    EXPECT_EQ(read.morphs[1]->Pictures[1].PicturePath, "C:\\L\\sub\\b.jpg");
    EXPECT_EQ(read.morphs[2]->Pictures[0].PicturePath, "");
    // A file name that was written relative to another folder gains the reading folder.
    EXPECT_EQ(read.morphs[2]->Pictures[1].PicturePath, "C:\\L\\c.jpg");
}

// At default options only the elements always written appear; the three changes below each make
// the writer add what a default would leave out.
TEST(MorphXmlTest, DefaultOptionsWriteOnlyTheAlwaysElements) {
    MorphOptions options;
    EXPECT_EQ(OptionsText(options),
              "<options>\n"
              "\t<frames morph=\"15\"/>\n"
              "\t<smooth value=\"1\"/>\n"
              "\t<background color=\"#ffffff\"/>\n"
              "\t<drawdots scheme=\"8colors\" color=\"#000000\" opacity=\"255\" style=\"square\" "
              "size=\"5\" inpics=\"1\"/>\n"
              "\t<drawlines scheme=\"solid\" color=\"#00ff00\" opacity=\"255\" size=\"1\" "
              "inpics=\"1\"/>\n"
              "\t<drawtris scheme=\"solid\" color=\"#0000ff\" opacity=\"255\" size=\"1\" "
              "inpics=\"0\"/>\n"
              "</options>\n");
    // Turning off picture 2 makes a "draw" element appear, and it carries dots, lines and tris as
    // 0 as well.
    options.DrawPicture[1] = 0;
    // One nonzero hold makes "frames" write both pictures' holds.
    options.HoldFrames[1] = 1;
    // Moving one picture-1 bound writes the whole pic1_boundries element, with the other edges
    // from the output size less one (320 - 1 = 319, 240 - 1 = 239); picture 2's untouched bounds
    // are left out.
    options.X1[0] = 1;
    const std::string text = OptionsText(options);
    EXPECT_NE(text.find("<frames morph=\"15\" pic1=\"0\" pic2=\"1\"/>"), std::string::npos);
    EXPECT_NE(text.find("<draw pic1=\"1\" pic2=\"0\" dots=\"0\" lines=\"0\" tris=\"0\"/>"),
              std::string::npos);
    EXPECT_NE(text.find("<pic1_boundries x1=\"1\" y1=\"0\" x2=\"319\" y2=\"239\"/>"),
              std::string::npos);
    EXPECT_EQ(text.find("pic2_boundries"), std::string::npos);
}

TEST(MorphXmlTest, KeyDotsWriteOnlyWhatTheirPathAndFadeNeed) {
    KeyDot keyDot;
    keyDot.X = 1;
    keyDot.Y = 2;
    keyDot.X2 = 3;
    keyDot.Y2 = 4;
    std::string out;
    // With the default path, x2 and y2 are not written even though they are set.
    WriteKeyDotXml(out, keyDot, 0);
    EXPECT_EQ(out, "<keydot x=\"1\" y=\"2\"/>\n");
    keyDot.Path = ToInt(KeyDotPath::KeyDotPathCircle);
    keyDot.Fade = 12.5f;
    out.clear();
    // A circle path adds its type, while a fade of 12.5 with the default fade type writes neither
    // fade nor fadetype.
    WriteKeyDotXml(out, keyDot, 0);
    EXPECT_EQ(out, "<keydot x=\"1\" y=\"2\" type=\"circle\"/>\n");
    keyDot.Path = ToInt(KeyDotPath::KeyDotPathSpline);
    keyDot.FadeType = ToInt(FadeType::FadeTypeSpline);
    out.clear();
    // A spline path writes x2 and y2, and a spline fade type writes fade and fadetype.
    WriteKeyDotXml(out, keyDot, 0);
    EXPECT_EQ(out,
              "<keydot x=\"1\" y=\"2\" x2=\"3\" y2=\"4\" type=\"spline\" fade=\"12.5\" "
              "fadetype=\"spline\"/>\n");

    KeyFrame keyFrame;
    // Location 3333 is written as "33.33"; indent 1 puts one tab before both the opening and the
    // closing tag.
    keyFrame.Location = 3333;
    out.clear();
    WriteKeyFrameXml(out, keyFrame, 1);
    EXPECT_EQ(out, "\t<keyframe location=\"33.33\">\n\t</keyframe>\n");
}

// Older element forms, each with the model it must read as.
TEST(MorphXmlTest, OlderElementFormsReadAsTodaysModel) {
    // Each case pairs the morph elements to read with a check of the layout they produced; the
    // name labels failures through SCOPED_TRACE.
    struct Case {
        const char* name;
        const char* morphs;
        std::function<void(const Layout&)> check;
    } cases[] = {
        {"frames and draw without attributes",
         "<morph><options><frames/><draw pic1=\"1\"/></options></morph>",
         [](const Layout& l) {
             // An empty "frames" reads as 15 frames with no holds, and a "draw" with only pic1
             // leaves picture 2 and dots at 0.
             const MorphOptions& o = l.morphs[0]->Options;
             EXPECT_EQ(o.Frames, 15);
             EXPECT_EQ(o.HoldFrames[0], 0);
             EXPECT_EQ(o.HoldFrames[1], 0);
             EXPECT_EQ(o.DrawPicture[0], 1);
             EXPECT_EQ(o.DrawPicture[1], 0);
             EXPECT_EQ(o.DrawDots, 0);
         }},
        {"unknown schemes and styles",
         "<morph><options><drawdots scheme=\"rainbow\" style=\"star\" color=\"#102030\"/>"
         "<drawlines scheme=\"dotted\"/><drawtris scheme=\"x\"/></options>"
         "<dots><dot x1=\"1\" style=\"star\"/></dots></morph>",
         [](const Layout& l) {
             // Unknown scheme names fall back to 8colors for dots and solid for lines and
             // triangles, and an unknown style falls back to square. Missing attributes read as 0,
             // except inpics (1) and triangle opacity (255). On a dot, the unknown style and the
             // missing color both stay -1.
             const Morph& m = *l.morphs[0];
             EXPECT_EQ(m.Options.DotScheme, ToInt(DotColorScheme::DotScheme8Colors));
             EXPECT_EQ(m.Options.DotStyle, ToInt(DotStyle::DotStyleSquare));
             EXPECT_EQ(m.Options.DotSize, 0);  // "size" missing
             EXPECT_EQ(m.Options.DotColor, 0x102030);
             EXPECT_EQ(m.Options.DotsInPictures, 1);
             EXPECT_EQ(m.Options.LineScheme, ToInt(LineColorScheme::LineSchemeSolid));
             EXPECT_EQ(m.Options.LineSize, 0);
             EXPECT_EQ(m.Options.TriangleColor, 0);  // "color" missing
             EXPECT_EQ(m.Options.TriangleOpacity, 255);
             EXPECT_EQ(m.Dots[0].Style, -1);
             EXPECT_EQ(m.Dots[0].X[0], 1.0f);
             EXPECT_EQ(m.Dots[0].Color, -1);
         }},
        {"older dot style names",
         "<morph><options><drawdots style=\"smalldiamondoutline\" size=\"9\" inpics=\"0\"/>"
         "</options></morph>"
         "<morph><options><drawdots style=\"invisible\"/></options></morph>"
         "<morph><options><drawdots style=\"point\"/></options></morph>",
         [](const Layout& l) {
             // "smalldiamondoutline" becomes a diamond outline of size 3 with dots in pictures,
             // whatever size and inpics say. "invisible" becomes a size-5 square not drawn in the
             // pictures, and "point" becomes size 1.
             const MorphOptions& a = l.morphs[0]->Options;
             EXPECT_EQ(a.DotStyle, ToInt(DotStyle::DotStyleDiamondOutline));
             EXPECT_EQ(a.DotSize, 3);
             EXPECT_EQ(a.DotsInPictures, 1);
             const MorphOptions& b = l.morphs[1]->Options;
             EXPECT_EQ(b.DotStyle, ToInt(DotStyle::DotStyleSquare));
             EXPECT_EQ(b.DotSize, 5);
             EXPECT_EQ(b.DotsInPictures, 0);
             EXPECT_EQ(l.morphs[2]->Options.DotSize, 1);
         }},
        {"older triangle schemes",
         "<morph><options><drawtris scheme=\"white\" color=\"#123456\" size=\"2\"/></options>"
         "</morph><morph><options><drawtris scheme=\"dotdelay\"/></options></morph>",
         [](const Layout& l) {
             // The older "white" scheme becomes solid white, overriding the color attribute, and
             // "dotdelay" becomes solid red.
             EXPECT_EQ(l.morphs[0]->Options.TriangleScheme,
                       ToInt(LineColorScheme::LineSchemeSolid));
             EXPECT_EQ(l.morphs[0]->Options.TriangleColor, 0xFFFFFF);
             EXPECT_EQ(l.morphs[0]->Options.TriangleSize, 2);
             EXPECT_EQ(l.morphs[1]->Options.TriangleColor, 0xFF0000);
         }},
        {"strict transparency makes a warp",
         "<morph pic1=\"a.jpg\" pic2=\"b.jpg\"><options><draw pic1=\"1\" pic2=\"0\"/>"
         "<background transparency=\"strict\" color=\"#f90\"/></options></morph>"
         "<morph><options><draw pic1=\"0\" pic2=\"1\"/><background transparency=\"fade\"/>"
         "</options></morph>"
         "<morph><options><background transparency=\"fadestrict\"/></options></morph>",
         [](const Layout& l) {
             // Strict transparency with only picture 1 drawn turns the morph into a warp, and the
             // three-digit "#f90" reads as 0xFF9900. The picture-2 path is kept, and "fade" or
             // "fadestrict" without that draw setting leave the type alone.
             EXPECT_EQ(l.morphs[0]->Type, MorphTypeWarp);
             EXPECT_EQ(l.morphs[0]->Options.BackgroundColor, 0xFF9900);
             EXPECT_EQ(l.morphs[0]->Pictures[1].PicturePath, "C:\\L\\b.jpg");  // only the type
             EXPECT_EQ(l.morphs[1]->Type, MorphTypeMorph);
             EXPECT_EQ(l.morphs[2]->Type, MorphTypeMorph);  // both pictures drawn
         }},
        {"key dots without type and fade",
         "<morph><keyframes><keyframe location=\"33.33\"><keydot x=\"1.5\" y=\"2\" x2=\"7\"/>"
         "<keydot type=\"circle\" fadetype=\"wobble\" fade=\"12\"/></keyframe>"
         "<keyframe><keydot/></keyframe></keyframes>"
         "<keyframes_pic2><keyframe location=\"10\"/><keyframe location=\"10.004\">"
         "<keydot fadetype=\"spline\"/></keyframe></keyframes_pic2></morph>",
         [](const Layout& l) {
             // A key frame without a location lands at 5000, and a key dot without a type or fade
             // gets a line path and a fade of 50. The unknown "wobble" reads as no fade type. On
             // picture 2, 10 and 10.004 both round to key 1000, so the second key frame replaces
             // the first.
             const Morph& m = *l.morphs[0];
             ASSERT_EQ(m.KeyFrames.size(), 2u);
             const KeyFrame& k = m.KeyFrames.at(3333);
             EXPECT_EQ(k.KeyDots[0].X, 1.5f);
             EXPECT_EQ(k.KeyDots[0].X2, 7.0f);
             EXPECT_EQ(k.KeyDots[0].Path, ToInt(KeyDotPath::KeyDotPathLine));
             EXPECT_EQ(k.KeyDots[0].Fade, 50.0f);
             EXPECT_EQ(k.KeyDots[1].Path, ToInt(KeyDotPath::KeyDotPathCircle));
             EXPECT_EQ(k.KeyDots[1].FadeType, ToInt(FadeType::FadeTypeNone));
             EXPECT_EQ(k.KeyDots[1].Fade, 12.0f);
             EXPECT_EQ(m.KeyFrames.at(5000).KeyDots.size(), 1u);  // no location: 5000
             // The later key frame at the same location takes the earlier one's place.
             ASSERT_EQ(m.PictureKeyFrames[1].size(), 1u);
             EXPECT_EQ(m.PictureKeyFrames[1].at(1000).KeyDots.size(), 1u);
             EXPECT_EQ(m.PictureKeyFrames[1].at(1000).KeyDots[0].FadeType,
                       ToInt(FadeType::FadeTypeSpline));
         }},
        {"delays without own key frames",
         "<morph><dots><dot><delay start=\"20.0004\" end=\"60\"/></dot><dot/></dots></morph>"
         "<morph><dots><dot><delay start=\"20\" end=\"60\"/></dot></dots>"
         "<keyframes><keyframe/></keyframes></morph>",
         [](const Layout& l) {
             // Delay values are read at hundredths, so 20.0004 compares equal to 20; a dot without
             // a delay gets 0 to 100. A morph that has key frames ends with no delays at all.
             EXPECT_EQ(l.morphs[0]->DelayStart, (std::vector<float>{20.0f, 0.0f}));
             EXPECT_EQ(l.morphs[0]->DelayEnd, (std::vector<float>{60.0f, 100.0f}));
             EXPECT_TRUE(l.morphs[1]->DelayStart.empty());
         }},
        {"manual points",
         "<morph><dots><dot x1=\"9\" y1=\"9\" x2=\"9\" y2=\"9\"><points type=\"manual\">"
         "<point x1=\"1\" y1=\"2\"/><point x1=\"3\" y1=\"4\"/><point x1=\"5\" y1=\"6\"/>"
         "<point x1=\"7\" y1=\"8\"/></points></dot></dots></morph>",
         [](const Layout& l) {
             // Four manual points replace the dot's own positions with the first and last point.
             // The two middle points become key dots at thirds of the way, 3333 and 6667, each
             // with a fade of 50.
             const Morph& m = *l.morphs[0];
             EXPECT_EQ(m.Dots[0].X[0], 1.0f);
             EXPECT_EQ(m.Dots[0].Y[0], 2.0f);
             EXPECT_EQ(m.Dots[0].X[1], 7.0f);
             EXPECT_EQ(m.Dots[0].Y[1], 8.0f);
             ASSERT_EQ(m.KeyFrames.size(), 2u);
             EXPECT_EQ(m.KeyFrames.at(3333).KeyDots.size(), 1u);
             EXPECT_EQ(m.KeyFrames.at(3333).KeyDots[0].X, 3.0f);
             EXPECT_EQ(m.KeyFrames.at(6667).KeyDots[0].Y, 6.0f);
             EXPECT_EQ(m.KeyFrames.at(6667).KeyDots[0].Fade, 50.0f);
         }},
        {"picture points",
         "<morph><dots><dot><points type=\"pics\">"
         "<point x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/><note x1=\"5\"/>"
         "<point x1=\"11\" y1=\"12\" x2=\"13\" y2=\"14\"/></points></dot></dots></morph>",
         [](const Layout& l) {
             // For "pics" points the first point gives the dot's positions, and children other
             // than "point" are skipped. The remaining point becomes a key frame at 10000 on each
             // side, with x1/y1 for picture 1 and x2/y2 for picture 2.
             const Morph& m = *l.morphs[0];
             EXPECT_EQ(m.Dots[0].X[0], 1.0f);
             EXPECT_EQ(m.Dots[0].Y[1], 4.0f);
             EXPECT_TRUE(m.KeyFrames.empty());
             ASSERT_EQ(m.PictureKeyFrames[0].size(), 1u);  // child 1 is no "point"
             EXPECT_EQ(m.PictureKeyFrames[0].at(10000).KeyDots[0].X, 11.0f);
             EXPECT_EQ(m.PictureKeyFrames[1].at(10000).KeyDots[0].Y, 14.0f);
         }},
        {"too few points and unknown point types",
         "<morph><dots><dot x1=\"5\"><points type=\"manual\"><point x1=\"1\"/><point x1=\"2\"/>"
         "</points></dot><dot x1=\"6\"><points type=\"auto\"><point/><point/><point/></points>"
         "</dot></dots></morph>",
         [](const Layout& l) {
             // Two manual points, or a type other than manual or pics, leave the dot's attributes
             // as read and make no key frames.
             EXPECT_EQ(l.morphs[0]->Dots[0].X[0], 5.0f);
             EXPECT_EQ(l.morphs[0]->Dots[1].X[0], 6.0f);
             EXPECT_TRUE(l.morphs[0]->KeyFrames.empty());
         }},
        {"points of a later dot keep their own index",
         "<morph><dots>"
         "<dot><points type=\"manual\"><point/><point x1=\"1\"/><point/></points></dot>"
         "<dot x1=\"20\" y1=\"20\" x2=\"20\" y2=\"20\"/>"
         "<dot><points type=\"manual\"><point/><point x1=\"3\" y1=\"3\"/><point/></points></dot>"
         "</dots></morph>",
         [](const Layout& l) {
             // Three points put their middle one at 5000, and each key dot keeps the index of the
             // dot it came from, so dot 1, which has no points, is filled in from its own
             // positions.
             const Morph& m = *l.morphs[0];
             const KeyFrame& k = m.KeyFrames.at(5000);
             ASSERT_EQ(k.KeyDots.size(), 3u);
             EXPECT_EQ(k.KeyDots[0].X, 1.0f);
             EXPECT_EQ(k.KeyDots[1].X, 20.0f);  // completed from dot 1's positions
             EXPECT_EQ(k.KeyDots[2].X, 3.0f);
         }},
    };
    // Each case gets a fresh layout, so key frames and delays from one case cannot leak into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        ASSERT_EQ(ReadMorphs(c.morphs, layout), 0);
        c.check(layout);
    }
}

// Attributes left out keep the model's defaults: -1 for a dot's size and a line's color and
// opacity, and 0 for a line's missing dot2.
TEST(MorphXmlTest, LinesAndDotsKeepUnsetAttributesAtTheDefault) {
    Layout layout;
    ASSERT_EQ(ReadMorphs("<morph><dots><dot x1=\"1\" opacity=\"7\"/></dots><lines>"
                         "<line dot1=\"3\" size=\"2\"/><line color=\"#010203\"/></lines></morph>",
                         layout),
              0);
    const Morph& m = *layout.morphs[0];
    EXPECT_EQ(m.Dots[0].Opacity, 7);
    EXPECT_EQ(m.Dots[0].Size, -1);
    ASSERT_EQ(m.Lines.size(), 2u);
    EXPECT_EQ(m.Lines[0].Dot1, 3);
    EXPECT_EQ(m.Lines[0].Dot2, 0);
    EXPECT_EQ(m.Lines[0].Size, 2);
    EXPECT_EQ(m.Lines[0].Color, -1);
    EXPECT_EQ(m.Lines[1].Color, 0x010203);
    EXPECT_EQ(m.Lines[1].Opacity, -1);
}
