/*
 * Checks XmlElement::Parse and ParseFile through their result codes, the tree they build (names,
 * attributes, children and text), the deep copy, the nesting limit and the failure each failed
 * file records. Doc puts the declaration in front of a body, ParseText parses into a fresh root
 * and returns only the code, and ThrownText turns the C strings thrown by the accessors into
 * comparable text.
 */
#include "engine/text/xml_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"

namespace {

// Parse answers NotXml unless the text opens with "<?xml", optionally after a byte-order mark, and
// starts looking for the root only after this declaration's "?>".
constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

std::string Doc(const std::string& body) {
    return kDecl + body;
}

int ParseText(const std::string& text) {
    XmlElement root;
    // A fresh root per call, since Parse adds to whatever the element already holds.
    return root.Parse(text.c_str());
}

// Only a thrown C string is caught; any other exception passes through to the test.
std::string ThrownText(const std::function<void()>& action) {
    try {
        action();
    } catch (const char* what) {
        return what;
    }
    return "no exception";
}

}  // namespace

TEST(XmlReaderTest, ResultCodesOfWholeDocuments) {
    // The root must start the text: a leading blank gives NotXml, and "<?XML" does too because the
    // prefix check is case-sensitive. After the root's end tag nothing is read, so the trailing
    // junk still parses as Ok.
    struct Case {
        // "<!DOCTYPE a <a/>" is skipped up to its first '>', the one inside "<a/>", which leaves
        // no root behind it.
        std::string text;
        // Inside content, "<?" is read as a child: the child's parse skips the instruction and
        // then takes "</a>" as a start tag with an empty name, which fails at the 'a' after its
        // '/'.
        int result;
    } cases[] = {
        {Doc("<a/>"), Ok},
        {"\xEF\xBB\xBF" + Doc("<a/>"), Ok},
        {" " + Doc("<a/>"), NotXml},
        {"<?XML version=\"1.0\"?><a/>", NotXml},
        {"<?xml version=\"1.0\"", XmlSyntaxError},  // cut inside the declaration
        {"", NotXml},
        {Doc(""), XmlSyntaxError},
        {Doc("   "), XmlSyntaxError},
        {Doc("<a>"), XmlSyntaxError},
        {Doc("<a>text"), XmlSyntaxError},
        {Doc("<a></A>"), XmlSyntaxError},
        {Doc("<a></a >"), Ok},
        {Doc("<a / >"), Ok},
        {Doc("<a /x>"), XmlSyntaxError},
        {Doc("<a x>"), XmlSyntaxError},
        {Doc("<a x=1/>"), XmlSyntaxError},
        {Doc("<a x='1/>"), XmlSyntaxError},
        {Doc("<a x = '1'y=\"2\"/>"), Ok},
        {Doc("<a></a>junk<<<\x01\xff"), Ok},
        {Doc("<!-- c --><!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"), Ok},
        {Doc("<!-- open"), XmlSyntaxError},
        {Doc("<!DOCTYPE a [ <a/>"), XmlSyntaxError},
        {Doc("<!DOCTYPE a <a/>"), XmlSyntaxError},  // the declaration swallows <a/>
        {Doc("<![CDATA[x]]><a/>"), XmlSyntaxError},
        {Doc("<![IGNORE[x]]><a/>"), Ok},
        {Doc("<?pi x?><a/>"), Ok},
        {Doc("<?pi x"), XmlSyntaxError},
        {Doc("<a><![CDATA[x</a>"), XmlSyntaxError},
        {Doc("<a><?pi?><b/></a>"), Ok},
        {Doc("<a><?pi?></a>"), XmlSyntaxError},  // a processing instruction must precede a child
        {Doc("<a><b></a>"), XmlSyntaxError},
        {std::string(kDecl) + "<a>" + std::string(1, '\0') + "</a>", XmlSyntaxError},
    };
    // Streaming c.text names the failing case in the message.
    for (const Case& c : cases) EXPECT_EQ(ParseText(c.text), c.result) << c.text;
}

TEST(XmlReaderTest, EmptyRootHasNothing) {
    XmlElement root;
    // An empty-element tag ends the parse with no text, no children and no attributes.
    ASSERT_EQ(root.Parse(Doc("<a/>").c_str()), Ok);
    EXPECT_EQ(root.name, "a");
    EXPECT_EQ(root.text, "");
    EXPECT_EQ(root.GetChildCount(), 0);
    EXPECT_TRUE(root.attributeNames.empty());
}

TEST(XmlReaderTest, AttributesKeepQuotesFirstValueAndOrder) {
    XmlElement root;
    // Entities are decoded "&lt;" first and "&amp;" last, so "&amp;lt;&lt;" turns into "&amp;lt;<"
    // and then into "&lt;<", with no second pass.
    ASSERT_EQ(root.Parse(Doc("<a p='say \"hi\"' q=\"it's\" x='1'x='2' e='&amp;lt;&lt;'/>").c_str()),
              Ok);
    EXPECT_STREQ(root.GetAttribute("p"), "say \"hi\"");
    EXPECT_STREQ(root.GetAttribute("q"), "it's");
    EXPECT_STREQ(root.GetAttribute("x"), "1");
    EXPECT_STREQ(root.GetAttribute("e"), "&lt;<");
    EXPECT_STREQ(root.GetAttribute("missing"), "");
    EXPECT_FALSE(root.HasAttribute("missing"));
    // The duplicate x stays in attributeNames and in values, even though GetAttribute returns only
    // the first one.
    EXPECT_EQ(root.attributeNames, (std::vector<std::string>{"p", "q", "x", "x", "e"}));
    EXPECT_EQ(root.attributes.values.size(), 5u);
}

TEST(XmlReaderTest, ChildrenByNameAndPosition) {
    XmlElement root;
    ASSERT_EQ(root.Parse(Doc("<r><b i='1'/><c/><b i='2'/><yt:id>v</yt:id></r>").c_str()), Ok);
    EXPECT_EQ(root.GetChildCount(), 4);
    // GetChild finds the first "b", and only position 2 reaches the second one. A name with a
    // colon is stored as written.
    EXPECT_STREQ(root.GetChild("b")->GetAttribute("i"), "1");
    EXPECT_STREQ(root.GetChildAt(2)->GetAttribute("i"), "2");
    EXPECT_EQ(root.GetChild("yt:id")->text, "v");
    EXPECT_TRUE(root.HasChild("c"));
    EXPECT_FALSE(root.HasChild("d"));
    EXPECT_EQ(ThrownText([&] { root.GetChildAt(-1); }), "invalid index");
    // With 4 children, 4 is already outside 0..count-1.
    EXPECT_EQ(ThrownText([&] { root.GetChildAt(4); }), "invalid index");
    EXPECT_EQ(ThrownText([&] { root.GetChild("d"); }), "invalid key");
}

TEST(XmlReaderTest, TextRunsEntitiesAndCdata) {
    XmlElement root;
    ASSERT_EQ(root.Parse(Doc("<p>\n\t<c/>\n</p>").c_str()), Ok);
    // The white space on both sides of the child element is kept, in document order.
    EXPECT_EQ(root.text, "\n\t\n");

    XmlElement decoded;
    ASSERT_EQ(decoded.Parse(Doc("<t>&amp;lt; &#65; &amp;amp; a&b &quot;&apos;&gt;<!-- x -->"
                                "<![CDATA[&lt;]]>!</t>")
                                .c_str()),
              Ok);
    // Only the five named entities are decoded, so "&#65;" and the lone '&' stay as they are. The
    // comment adds nothing, and the CDATA section is appended raw.
    EXPECT_EQ(decoded.text, "&lt; &#65; &amp; a&b \"'>&lt;!");
}

TEST(XmlReaderTest, CopyAndResetOwnTheirTrees) {
    const std::string text = Doc("<r a='1'><b><c>x</c></b><b/></r>");
    XmlElement root;
    ASSERT_EQ(root.Parse(text.c_str()), Ok);
    XmlElement copy(root);
    // Changing a grandchild of root has to leave the copy untouched, which shows that children are
    // copied deeply.
    root.GetChild("b")->GetChild("c")->text = "changed";
    EXPECT_EQ(copy.GetChild("b")->GetChild("c")->text, "x");
    EXPECT_EQ(copy.GetChildCount(), 2);

    // Move-assigning an empty element clears root, so the second Parse starts from nothing instead
    // of adding to the first tree.
    root = XmlElement();
    EXPECT_EQ(root.name, "");
    EXPECT_EQ(root.GetChildCount(), 0);
    ASSERT_EQ(root.Parse(text.c_str()), Ok);
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_STREQ(root.GetAttribute("a"), "1");
    // Copy assignment replaces copy's tree, so it ends with 2 children and not 4.
    copy = root;
    EXPECT_EQ(copy.GetChildCount(), 2);
}

TEST(XmlReaderTest, DeepNestingIsASyntaxErrorNotACrash) {
    auto nested = [](int depth) {
        std::string text = kDecl;
        for (int i = 0; i < depth; ++i) text += "<a>";
        for (int i = 0; i < depth; ++i) text += "</a>";
        return text;
    };
    // The root sits at depth 0, so 257 nested elements reach depth 256 = MaxXmlDepth and pass,
    // while 258 reach depth 257 and fail.
    EXPECT_EQ(ParseText(nested(MaxXmlDepth + 1)), Ok);
    EXPECT_EQ(ParseText(nested(MaxXmlDepth + 2)), XmlSyntaxError);
    // '<' does not end a name, so the first name takes in every '<' up to the NUL, and the tag
    // fails there without nesting.
    EXPECT_EQ(ParseText(std::string(kDecl) + std::string(1000000, '<')), XmlSyntaxError);
}

TEST(XmlReaderTest, Files) {
    const auto dir = std::filesystem::temp_directory_path() / "tavrolin_xml_reader_test";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    XmlElement root;
    EXPECT_EQ(root.ParseFile((dir / "missing.xml").string().c_str()), FileOpenFailed);
    // Opening a directory fails like a missing file.
    EXPECT_EQ(root.ParseFile(dir.string().c_str()), FileOpenFailed);
    EXPECT_EQ(root.ParseFile(write("empty.xml", "").c_str()), NotXml);
    // The parse stops at the NUL after a complete root, so the "x" behind it is never read.
    EXPECT_EQ(root.ParseFile(write("nul.xml", Doc("<a/>") + std::string(1, '\0') + "x").c_str()),
              Ok);
    EXPECT_EQ(root.name, "a");
    XmlElement cut;
    EXPECT_EQ(cut.ParseFile(write("cut.xml", Doc("<a>") + std::string(1, '\0') + "</a>").c_str()),
              XmlSyntaxError);
    // Beyond the size limit nothing is allocated; a sparse file costs no disk space.
    const std::string huge = write("huge.xml", Doc("<a/>"));
    // One byte past the limit is enough for ParseFile to refuse the file from its size alone.
    std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(MaxXmlFileBytes) + 1);
    EXPECT_EQ(cut.ParseFile(huge.c_str()), NoMemory);
    std::filesystem::remove_all(dir);
}

// A file that fails to parse is recorded with why and where: it ends before its document does,
// on its last line (a line break that ends the file starts no line of its own), or it is
// damaged on the line where reading stopped, a NUL before the file's end included.
TEST(XmlReaderTest, AFileThatFailsTellsWhetherItEndsEarlyAndOnWhichLine) {
    const auto dir = std::filesystem::temp_directory_path() / "tavrolin_xml_reader_lines_test";
    std::filesystem::create_directories(dir);
    const struct {
        const char* what;
        std::string text;
        int error;
        int line;
    } cases[] = {
        {"cut in a start tag", Doc("\n<a>\n<b"), XmlEndsEarlyError, 3},
        {"cut in an attribute", Doc("\n<a>\n<b x=\"1"), XmlEndsEarlyError, 3},
        {"cut after an element", Doc("\n<a>\n<b x=\"1\"/>\n"), XmlEndsEarlyError, 3},
        {"cut after blank lines", Doc("\n<a>\n\n\n"), XmlEndsEarlyError, 4},
        {"cut in an end tag", Doc("\n<a>\n<b>\n</b"), XmlEndsEarlyError, 4},
        {"cut in a comment", Doc("\n<a><!--\n"), XmlEndsEarlyError, 2},
        {"cut in text", Doc("\n<a>\ntext"), XmlEndsEarlyError, 3},
        {"cut in the declaration", "<?xml version=\"1.0\"", XmlEndsEarlyError, 1},
        {"an end tag of another element", Doc("\n<a>\n</b>\n</a>\n"), XmlDamagedError, 3},
        {"an unquoted value", Doc("\n<a>\n<b x=1/>\n</a>\n"), XmlDamagedError, 3},
        {"a NUL", Doc("\n<a>\n") + std::string(1, '\0') + "\n</a>\n", XmlDamagedError, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = (dir / "cut.xml").string();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        // Cleared so that a record left by an earlier case cannot pass for this one's.
        ClearFileFailure();
        XmlElement root;
        EXPECT_EQ(root.ParseFile(path.c_str()), XmlSyntaxError);
        const FileFailure failure = LastFileFailure();
        EXPECT_EQ(failure.path, path);
        EXPECT_EQ(failure.error, c.error);
        EXPECT_EQ(failure.line, c.line);
    }
    std::filesystem::remove_all(dir);
}
