/*
 * Checks the exact text that BuildStartupLayoutXml gives for each kind by comparing the whole
 * string, head and tail included, with the expected morph elements.
 */
#include "dialogs/startup_wizard/startup_layout_xml.h"

#include <gtest/gtest.h>

namespace {

// These match the head and tail the builder writes, so a change to either must be made in both
// places for the comparisons to hold.
const std::string kHead = "<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs>";
const std::string kTail = "</morphs></ilos_tavrolin_layout>";

// The cases cover several inputs. Empty paths keep their attributes, just empty. A Warp drops its
// second path. A Series ignores first and second and yields no morph at all when its list is
// empty. There are series of one, two and four pictures. The last cases check escaping of & < > '
// and " in plain paths and in series paths.
TEST(StartupLayoutXml, EachKindGivesItsExactText) {
    struct Case {
        StartupLayoutKind kind;
        std::string first, second;
        std::vector<std::string> series;
        std::string morphs;
    } cases[] = {
        {StartupLayoutKind::Morph,
         "/p/a.png",
         "/p/b.png",
         {},
         "<morph pic1=\"/p/a.png\" pic2=\"/p/b.png\"/>"},
        {StartupLayoutKind::Morph, "", "", {}, "<morph pic1=\"\" pic2=\"\"/>"},
        {StartupLayoutKind::Warp,
         "/p/a.png",
         "/p/b.png",
         {},
         "<morph pic1=\"/p/a.png\" type=\"warp\"/>"},
        {StartupLayoutKind::Composite,
         "/p/a.png",
         "/p/b.png",
         {},
         "<morph pic1=\"/p/a.png\" pic2=\"/p/b.png\" type=\"composite\"/>"},
        {StartupLayoutKind::Series, "/p/x.png", "", {}, ""},
        {StartupLayoutKind::Series, "", "", {"/s/1.png"}, "<morph pic1=\"/s/1.png\"/>"},
        {StartupLayoutKind::Series,
         "",
         "",
         {"/s/1.png", "/s/2.png"},
         "<morph pic1=\"/s/1.png\" pic2=\"/s/2.png\"/>"},
        {StartupLayoutKind::Series,
         "",
         "",
         {"/s/1.png", "/s/2.png", "/s/3.png", "/s/4.png"},
         "<morph pic1=\"/s/1.png\" pic2=\"/s/2.png\"/><morph pic2=\"/s/3.png\" "
         "type=\"morphlink\"/><morph pic2=\"/s/4.png\" type=\"morphlink\"/>"},
        // A path with markup characters opens as itself.
        {StartupLayoutKind::Morph,
         "/p/Tom & \"Jerry\".png",
         "/p/<b>'s.png",
         {},
         "<morph pic1=\"/p/Tom &amp; &quot;Jerry&quot;.png\" pic2=\"/p/&lt;b&gt;&apos;s.png\"/>"},
        {StartupLayoutKind::Series,
         "",
         "",
         {"/a&b.png", "/c.png", "/d<e.png"},
         "<morph pic1=\"/a&amp;b.png\" pic2=\"/c.png\"/><morph pic2=\"/d&lt;e.png\" "
         "type=\"morphlink\"/>"},
    };
    for (const Case& c : cases) {
        // Streaming the expected morph text names the failing case in the test output.
        EXPECT_EQ(BuildStartupLayoutXml(c.kind, c.first, c.second, c.series),
                  kHead + c.morphs + kTail)
            << c.morphs;
    }
}

}  // namespace
