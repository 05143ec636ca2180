/*
 * Exercises the engine's language table through its public functions: loading text or files,
 * looking keys up with macro and escape expansion, copying texts in four forms through a size
 * query, and the application texts that win over loaded ones. The table is shared state that each
 * load replaces, so most tests call Load first and then check what lookups return. File tests
 * write into a temporary folder or use the special and unreadable files from the support helpers,
 * and read LastFileFailure after each load. The lifecycle test runs without the fixture and drives
 * ClearLanguageTable, InitEngine and ShutdownEngine itself.
 */
#include "engine/text/language_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/engine_core.h"
#include "engine/core/engine_result.h"
#include "engine/core/file_failure.h"
#include "engine/text/builtin_language.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/hostile_files.h"

namespace {

using LanguageTableTest = EngineTest;

// ASSERT_EQ inside a helper only returns from the helper, so a failed load marks the test failed
// but the calling test still runs its checks.
void Load(const std::string& text) {
    ASSERT_EQ(LoadLanguageText(text.c_str()), Ok);
}

// The text as CopyLanguageText hands it out, after a size query.
std::string Copied(int (*copy)(const char*, char*, int*), const char* key) {
    // Uses the two-call protocol: a query with a null buffer must answer BufferTooSmall and store
    // the size needed, terminator included; the second call fills a string of exactly that size.
    // For "E&xit" the size is 6.
    int size = 0;
    // Any other answer to the query returns a marker that no expected text equals, so the case
    // fails with a readable value.
    if (copy(key, nullptr, &size) != BufferTooSmall) return "<failed>";
    std::string text(static_cast<size_t>(size), '\0');
    EXPECT_EQ(copy(key, text.data(), &size), Ok);
    // The strlen check proves that the one NUL sits in the last byte, so the size counts the
    // terminator once and the text holds no embedded NUL.
    EXPECT_EQ(std::strlen(text.c_str()) + 1, static_cast<size_t>(size)) << key;
    // Drops the terminator that the copy wrote into the string's last byte.
    text.pop_back();
    return text;
}

}  // namespace

TEST_F(LanguageTableTest, FileFormat) {
    // Expected rules: the value starts after the first '=', so later '=' stay in it. Blanks before
    // a key are dropped but a blank after it stays, giving key "B ". Every CR is removed. A line
    // of a TAB and '=' appends to the last real key, even past a '#' line and a line without '='.
    // '#' hides a line only at its start. A repeated key keeps its last value. The three-byte
    // prefix is skipped at the start and before E.
    Load(
        "\xEF\xBB\xBF"
        "A=one=two\n"
        "  \t B =x\r\r\n"
        "LONG=first\n"
        "\t=second\n"
        "#C=comment\n"
        "no equals sign\n"
        "\t=third\n"
        "D=d # not a comment\n"
        "\xEF\xBB\xBF"
        "E=old\n"
        "E=new\n"
        "LAST=no newline");
    EXPECT_EQ(GetLanguageText("A"), "one=two");
    EXPECT_EQ(GetLanguageText("B "), "x");
    EXPECT_FALSE(HasLanguageKey("B"));
    EXPECT_EQ(GetLanguageText("LONG"), "firstsecondthird");
    EXPECT_FALSE(HasLanguageKey("#C"));
    EXPECT_EQ(GetLanguageText("D"), "d # not a comment");
    EXPECT_EQ(GetLanguageText("E"), "new");
    EXPECT_EQ(GetLanguageText("LAST"), "no newline");
    // A missing key looks up as the key itself, so an absent text shows its name instead of
    // nothing.
    EXPECT_EQ(GetLanguageText("MISSING"), "MISSING");

    // With no earlier key to extend, a line that starts with '=' stores its value under the empty
    // key.
    Load("=orphan\nK=v\n");
    EXPECT_EQ(GetLanguageText(""), "orphan");
    EXPECT_FALSE(HasLanguageKey("A"));  // every load empties the table first
}

TEST_F(LanguageTableTest, MacrosAndEscapes) {
    // Within values, a backslash, '#' and NAME '#' is replaced by NAME's expanded text at lookup
    // time, so INNER may be defined after NESTED. An unknown name leaves only the name, and a
    // macro without a closing '#' runs to the end of the value, as OPEN and WHOLE show. Escapes:
    // \n gives CR LF, \t gives a TAB, a doubled backslash gives one backslash, and an unknown
    // letter such as q gives the letter. In ESC the doubled backslash is read before the n, so the
    // text ends in a backslash and n.
    Load(
        "NAMED=\\#APP_NAME# rocks\n"
        "UNKNOWN=[\\#NOPE#]\n"
        "NESTED=<\\#INNER#>\n"
        "INNER=\\#APP_NAME#!\n"
        "SELF=x\\#SELF#\n"
        "OPEN=a \\#INNER\n"
        "WHOLE=\\#INNER\n"
        "ESC=1\\n2\\t3\\\\4\\q\\\\n\n"
        "TRAIL=end\\\n"
        "JOIN=\\\\#HASH#\n"
        "HASH=#APP_NAME#\n");
    struct Case {
        const char* key;
        std::string text;
    } cases[] = {
        {"NAMED", "Tavrolin rocks"},
        {"UNKNOWN", "[NOPE]"},
        {"NESTED", "<Tavrolin!>"},
        {"OPEN", "a Tavrolin!"},
        {"WHOLE", "Tavrolin!"},
        {"ESC", "1\r\n2\t3\\4q\\n"},
        {"TRAIL", "end"},  // a lone trailing backslash is dropped, never a NUL
        // The macro's text "#APP_NAME#" joins the backslash before it into a new macro.
        {"JOIN", "Tavrolin"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetLanguageText(c.key), c.text) << c.key;

    // SELF names itself, so expansion goes on until a depth limit. The test expects 5001 x's, one
    // for each level reached, and then the marker that names the macro in place of the last
    // expansion.
    const std::string self = GetLanguageText("SELF");
    EXPECT_TRUE(self == std::string(5001, 'x') + "RECURSION DETECTED IN #SELF#") << self.size();
}

TEST_F(LanguageTableTest, RunawayMacroGrowthStopsAtTheSizeLimit) {
    // Each level of BIG adds 1000 bytes, so the size cap is reached long before the depth cap.
    Load("BIG=" + std::string(1000, 'y') + "\\#BIG#\n");
    const std::string text = GetLanguageText("BIG");
    // The text must end within 2000 bytes of the cap, so it is cut near the cap and not far below
    // it. The marker still ends it, so room for the marker is kept inside MaxExpandedTextBytes.
    EXPECT_GT(text.size(), MaxExpandedTextBytes - 2000);
    EXPECT_LE(text.size(), MaxExpandedTextBytes);
    EXPECT_EQ(text.substr(text.size() - 27), "RECURSION DETECTED IN #BIG#");
}

TEST_F(LanguageTableTest, EscapesCannotGrowATextPastTheSizeLimit) {
    // A left-over macro grows on expansion ("\#" becomes 23 bytes); inserted texts full of them
    // once made one lookup return 193 MB.
    std::string escapes;
    // Thirty thousand two-byte escapes, each growing by the amount the comment above gives, so ESC
    // and HASHES would pass the cap if escapes were not counted.
    for (int i = 0; i < 30000; ++i) escapes += "\\#";
    std::string breaks;
    // 200000 \n escapes, each becoming CR LF.
    for (int i = 0; i < 200000; ++i) breaks += "\\n";
    Load("ESC=" + escapes + "\n" + "HASHES=\\#ESC#\\#ESC#\n" + "BREAKS=" + breaks + "\n" +
         "TWO=\\#PIECE#\\#PIECE#\n" + "PIECE=" + std::string(40000, 'p') + "\n");
    for (const char* key : {"ESC", "HASHES", "BREAKS", "TWO"}) {
        const std::string text = GetLanguageText(key);
        EXPECT_LE(text.size(), MaxExpandedTextBytes) << key;
        // The lower bound proves each text was cut and not emptied.
        EXPECT_GT(text.size(), 1000u) << key;
    }
    // Two 40000-byte pieces do not both fit, so only the first piece comes back, followed by the
    // marker for the second.
    EXPECT_EQ(GetLanguageText("TWO"), std::string(40000, 'p') + "RECURSION DETECTED IN #PIECE#");
}

TEST_F(LanguageTableTest, PlainShortAndLongForms) {
    // Plain form drops single '&' marks, turns "&&" into '&', and removes a trailing "..." or ':'
    // unless that is the whole text, as DOTS and COLON show. Short form uses the key's _SHORT text
    // and long form its _LONG text, with macros expanded. Without such a key both fall back to the
    // plain form, as EXIT and SAVEAS show.
    Load(
        "SAVEAS=Save Layout &As...\n"
        "EXIT=E&xit\n"
        "AMP=Dots && Lines:\n"
        "DOTS=...\n"
        "COLON=:\n"
        "CUT=Cu&t\n"
        "CUT_SHORT=&Cut...\n"
        "CUT_LONG=Cuts the \\#APP_NAME# dots\n");
    struct Case {
        int (*copy)(const char*, char*, int*);
        const char* key;
        const char* text;
    } cases[] = {
        {CopyLanguageText, "SAVEAS", "Save Layout &As..."},
        {CopyPlainLanguageText, "SAVEAS", "Save Layout As"},
        {CopyPlainLanguageText, "EXIT", "Exit"},
        {CopyPlainLanguageText, "AMP", "Dots & Lines"},
        {CopyPlainLanguageText, "DOTS", "..."},
        {CopyPlainLanguageText, "COLON", ":"},
        {CopyShortLanguageText, "CUT", "&Cut..."},
        {CopyShortLanguageText, "EXIT", "Exit"},
        {CopyLongLanguageText, "CUT", "Cuts the Tavrolin dots"},
        {CopyLongLanguageText, "SAVEAS", "Save Layout As"},
    };
    for (const Case& c : cases) EXPECT_EQ(Copied(c.copy, c.key), c.text) << c.key;

    for (auto copy :
         {CopyLanguageText, CopyPlainLanguageText, CopyShortLanguageText, CopyLongLanguageText}) {
        // 77 is a value no call would write, so an unchanged size proves that no form touches
        // *size when the key is missing or null.
        int size = 77;
        EXPECT_EQ(copy("CUT_MISSING", nullptr, &size), BadIndex);
        EXPECT_EQ(copy(nullptr, nullptr, &size), BadIndex);
        EXPECT_EQ(size, 77);
    }
    // Four bytes cannot hold "E&xit" and its terminator (6). The call still reports 6 and leaves
    // the buffer as it was. A negative capacity counts as none.
    char small[4] = "xyz";
    int size = 4;
    EXPECT_EQ(CopyLanguageText("EXIT", small, &size), BufferTooSmall);
    EXPECT_EQ(size, 6);
    EXPECT_STREQ(small, "xyz");
    size = -1;
    EXPECT_EQ(CopyLanguageText("EXIT", small, &size), BufferTooSmall);
    EXPECT_EQ(size, 6);
}

TEST_F(LanguageTableTest, ApplicationTextsOverrideTheFile) {
    // The file tries to redefine application keys. The test expects the derived values to win, and
    // checks the URL keys by how they are built from URL_BASE or URL_BASE_INFO rather than by
    // fixed text.
    Load("APP_NAME=Other\nURL_HOME_SUF=/elsewhere\nAPP_TITLE_SUITE=Mine\n");
    EXPECT_EQ(GetLanguageText("APP_NAME"), "Tavrolin");
    EXPECT_EQ(GetLanguageText("APP_COMPANY"), "Tavrolin Software");
    EXPECT_EQ(GetLanguageText("APP_TITLE_VER"), GetLanguageText("APP_TITLE") + " v3.16");
    EXPECT_EQ(GetLanguageText("URL_HOME"), GetLanguageText("URL_BASE") + "tavrolin/");
    EXPECT_EQ(GetLanguageText("URL_HOME_UPLOADWIZARD"), GetLanguageText("URL_HOME"));
    EXPECT_EQ(GetLanguageText("URL_FORUMS_SUITE"),
              GetLanguageText("URL_BASE") + "tavrolin/forums.php");
    EXPECT_EQ(GetLanguageText("URL_DOWNLOAD_DISPLAY"), GetLanguageText("URL_DOWNLOAD"));
    EXPECT_NE(GetLanguageText("URL_HOME_DISPLAY"), GetLanguageText("URL_HOME"));
    EXPECT_EQ(GetLanguageText("URL_SENDMORPH"),
              GetLanguageText("URL_BASE_INFO") + "tavrolin/sharemorph.php");
    EXPECT_EQ(GetLanguageText("URL_INFO"),
              GetLanguageText("URL_BASE_INFO") + "tavrolin/submitinfo.php");
    EXPECT_EQ(GetLanguageText("URL_PATH"), "tavrolin");
    EXPECT_EQ(GetLanguageText("URL_BASE").back(), '/');
}

TEST_F(LanguageTableTest, FilesAndTheirFailures) {
    const auto dir = std::filesystem::temp_directory_path() / "tavrolin_language_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "lang.txt").string();
    // Written in binary so the CR LF endings reach the parser unchanged; the values must come back
    // without the CR.
    std::ofstream(path, std::ios::binary) << "K=v\r\nL=w\r\n";
    EXPECT_EQ(LoadLanguageFile(path.c_str()), Ok);
    EXPECT_EQ(GetLanguageText("K"), "v");
    EXPECT_EQ(GetLanguageText("L"), "w");

    // A failed load keeps the table and derives the application texts again.
    EXPECT_EQ(LoadLanguageFile((dir / "missing.txt").string().c_str()), FileOpenFailed);
    // A folder fails at the open step, as a missing file does.
    EXPECT_EQ(LoadLanguageFile(dir.string().c_str()), FileOpenFailed);
    EXPECT_EQ(GetLanguageText("K"), "v");
    EXPECT_EQ(GetLanguageText("APP_NAME"), "Tavrolin");
    const std::string huge = (dir / "huge.txt").string();
    std::ofstream(huge, std::ios::binary) << "H=h\n";
    // resize_file pads the file with zero bytes to one byte past the limit. The load must refuse
    // it on size, record EFBIG, and keep H out of the table, so nothing of it was parsed in.
    std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(MaxLanguageFileBytes) + 1);
    EXPECT_EQ(LoadLanguageFile(huge.c_str()), FileReadFailed);
    EXPECT_EQ(LastFileFailure().path, huge);
    EXPECT_EQ(LastFileFailure().error, EFBIG);
    EXPECT_EQ(GetLanguageText("K"), "v");
    EXPECT_FALSE(HasLanguageKey("H"));
    std::filesystem::remove_all(dir);

    std::istringstream stream("X=1\n");
    // Parses a stream directly, without the file step and the derived texts that LoadLanguageFile
    // adds.
    ParseLanguageText(stream);
    EXPECT_EQ(GetLanguageText("X"), "1");
    EXPECT_FALSE(HasLanguageKey("APP_NAME"));  // parsing alone derives nothing
}

TEST_F(LanguageTableTest, OnlyRegularFilesAreRead) {
    // /dev/zero once answered 0 and emptied the table; a FIFO waited for a writer forever.
    Load("K=v\n");
    const SpecialFilesFolder special;
    for (const std::string& path :
         {special.fifo(), std::string("/dev/zero"), std::string("/dev/null"),
          special.danglingLink(), special.loopingLink()}) {
        // Each load runs under a time limit, so a load that blocks, as on a FIFO with no writer,
        // fails the test instead of hanging it. After every refused path the table and the
        // application texts must be as before.
        ExpectFinishesWithin(
            std::chrono::seconds(10),
            [&] { EXPECT_EQ(LoadLanguageFile(path.c_str()), FileOpenFailed) << path; },
            "loading a language file that is not a regular file");
        EXPECT_EQ(GetLanguageText("K"), "v") << path;
        EXPECT_EQ(GetLanguageText("APP_NAME"), "Tavrolin");
    }
}

// The file that failed and the system's reason are kept for the message; each load begins
// afresh.
TEST_F(LanguageTableTest, AFileThatCannotBeReadNamesItselfAndTheReason) {
    const SpecialFilesFolder special;
    for (const UnreadableFile& c : UnreadableFiles(special)) {
        // SCOPED_TRACE adds c.what to every failure reported during this pass of the loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LoadLanguageFile(c.path.c_str()), c.result);
        EXPECT_EQ(LastFileFailure().path, c.path);
        EXPECT_EQ(LastFileFailure().error, c.error);
    }
    const std::string path = special.path("lang.txt");
    std::ofstream(path) << "K=v\n";
    EXPECT_EQ(LoadLanguageFile(path.c_str()), Ok);
    // A successful load clears the recorded failure, so a later message cannot name an old file.
    EXPECT_TRUE(LastFileFailure().path.empty());
}

TEST_F(LanguageTableTest, MissingFileAtStartUpLeavesOnlyApplicationTexts) {
    // Empties the table first, so after the failed load only the derived application texts can
    // exist: APP_TITLE is there, while ERR_NOMEM falls back to its key.
    ClearLanguageTable();
    EXPECT_EQ(LoadLanguageFile("/nonexistent/lang.txt"), FileOpenFailed);
    EXPECT_TRUE(HasLanguageKey("APP_TITLE"));
    EXPECT_EQ(GetLanguageText("ERR_NOMEM"), "ERR_NOMEM");
}

// A plain TEST without the fixture, because this test starts and stops the engine itself.
// InitEngine derives the application texts, and ShutdownEngine removes them again.
TEST(LanguageTableLifecycleTest, InitDerivesAndShutdownClears) {
    ClearLanguageTable();
    InitEngine();
    EXPECT_EQ(GetLanguageText("APP_NAME"), "Tavrolin");
    ShutdownEngine();
    EXPECT_FALSE(HasLanguageKey("APP_NAME"));
}

TEST_F(LanguageTableTest, BuiltInTextHoldsEveryResultKey) {
    const char* text = BuiltInLanguageText();
    // The built-in text must begin with the same three-byte prefix that the parser skips in
    // FileFormat.
    ASSERT_EQ(std::strncmp(text, "\xEF\xBB\xBF", 3), 0);
    Load(text);
    // Each listed result code must map to a key that the built-in text defines, so no result
    // message falls back to showing its key.
    for (int code : {1, 2, 3, 4, 5, 6, 7, 8, 101, 102, 103, 104, 201, 202, 203, -1, -2}) {
        const char* key = EngineResultKey(code);
        ASSERT_NE(key, nullptr) << code;
        EXPECT_TRUE(HasLanguageKey(key)) << key;
    }
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"ERR_CODEC",
         "Codec error.  Please choose a different codec if adjusting settings such as the "
         "timeline size do not help."},
        {"WARN_NEWERVERSION",
         "The layout loaded was created for a newer version of Tavrolin.\r\nSome information "
         "from the layout may be ignored and will be lost if you save over it."},
        {"ERR_PICTURE_LOADFAIL_FILENAME2", "\r\n\r\n"},
        {"ERR_PICTURE_LOADFAIL_PROMPT", "\r\n\r\nWould you like to locate the picture yourself?"},
        {"Q_TIMELINE_MORPH_DELETE1", "Are you sure you want to delete "},
        {"Q_TIMELINE_MORPH_DELETE2", " from the timeline?"},
        {"_RENDERING_ELAPSED", "   Elapsed: "},
        {"_MORPH_COMPOSITE", "Photo Mix "},
        {"_PICTURE_KEYFRAME_LONG", "Key Frame at "},
        {"_UNDO_TIMELINE_ADDMORPH", " Add Morph "},
        {"_UNDO_LINES_OPTION", " Customize Line(s)"},
        {"UNITS_SEP", ","},
        {"DLGWIZARD_BACK", "< &Back"},
        {"DLGEMAIL_MSGTOP", "Receive Upgrades:\r\nPlease enter your email address below."},
        {"DLGEMAILMORPHWIZARD_TYPE_SWF", "Flash SWF"},
        {"PICTURE_ZOOM_WINDOW", "Fit in Window"},
    };
    // Several texts are message pieces joined in code, so their leading and trailing spaces, CR LF
    // pairs and bare separators must survive loading exactly.
    for (const Case& c : cases) EXPECT_EQ(GetLanguageText(c.key), c.text) << c.key;
}
