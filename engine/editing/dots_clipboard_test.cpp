/*
 * Exercises the dots clipboard through the EditingTest fixture, whose host stores clipboard text
 * in host.clipboardText. Tests compare exact document text, trace cut numbering and pasting with
 * and without targets, and show that malformed input changes nothing. They also cover address
 * errors, the engine-string fallback, the host's length handshake, timing for large pastes and
 * refusal at the dot cap. Most paste calls are wrapped in ExpectRoundTrip.
 */
#include "engine/editing/dots_clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/editing_state.h"
#include "engine/editing/line_editing.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/editing_fixture.h"
#include "tests/support/hostile_files.h"

namespace fs = std::filesystem;

namespace {

// The file is opened in binary mode so that CR LF survives; a missing file yields an empty string,
// and the comparison then fails.
std::string Golden(const char* name) {
    const char* source = std::getenv("TAVROLIN_SOURCE_DIR");
    std::ifstream in(
        fs::path(source != nullptr ? source : ".") / "engine" / "editing" / "testdata" / name,
        std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The same bytes that AppendDeclaration writes first.
const char kHeader[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

class ClipboardTest : public EditingTest {
protected:
    // Morph 0: dots 0 (12.5, 40), 1 (50, 50), 2 (100.25, 7.125) with lines 0-1 and 1-2 on
    // picture 1; picture 2 holds other positions. Morph 1: one dot.
    void OpenTwoMorphs() {
        LayoutBuilder builder;
        builder.AddMorph()
            .AddDot(12.5f, 40, 1, 1)
            .AddDot(50, 50, 2, 2)
            .AddDot(100.25f, 7.125f, 3, 3);
        builder.AddLine(0, 1).AddLine(1, 2);
        // Morph 1 has a single dot, so pastes into it both move dot 0 and add new dots.
        builder.AddMorph().AddDot(5, 5);
        Open(builder.Build());
    }
};

TEST_F(ClipboardTest, CopiedDotsMatchTheGoldenDocument) {
    OpenTwoMorphs();
    const int dots[] = {0, 2};
    // Dot 1 is left out, so the document lists ids 0 and 2 and both lines, each touching a copied
    // dot.
    ASSERT_EQ(CopyDots(0, 0, -1, 2, dots), 0);
    EXPECT_EQ(host.clipboardText, Golden("clipboard_dots.xml"));
    EXPECT_EQ(GetClipboardKind(), ToInt(ClipboardKind::ClipboardDots));
    // Copying never adds an undo entry.
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(ClipboardTest, CopiedLinesDocument) {
    OpenTwoMorphs();
    const int lines[] = {1};
    ASSERT_EQ(CopyLines(0, 0, -1, 1, lines), 0);
    // Raw indices 1 and 2, with picture-1 positions; the floats are written in their shortest
    // form.
    EXPECT_EQ(
        host.clipboardText,
        std::string(kHeader) +
            "<tavrolin_clipboard version=\"3.16\" type=\"lines\">\r\n"
            "\t<line dot1=\"1\" dot2=\"2\" x1=\"50\" y1=\"50\" x2=\"100.25\" y2=\"7.125\"/>\r\n"
            "</tavrolin_clipboard>\r\n");
    EXPECT_EQ(GetClipboardKind(), ToInt(ClipboardKind::ClipboardLines));
    // A lines document is refused by a dots paste.
    EXPECT_EQ(PasteDots(0, 0, -1, 0, nullptr, 0), 3);
}

TEST_F(ClipboardTest, CutDotsNumbersThemAsAfterTheCutAndPasteRecreatesThem) {
    LayoutBuilder builder;
    builder.AddMorph();
    // Dot i sits at (10i, 10i).
    for (int i = 0; i < 5; ++i) builder.AddDot(10.0f * i, 10.0f * i);
    builder.AddLine(2, 3);
    Open(builder.Build());
    const Layout before(Current());
    host.editMode = ToInt(EditMode::EditModeSelectDots);
    const int dots[] = {1, 3};
    ASSERT_EQ(CutDots(0, 0, -1, 2, dots), 0);
    EXPECT_NE(host.clipboardText.find("<dot id=\"3\" x=\"10\""), std::string::npos);
    EXPECT_NE(host.clipboardText.find("<dot id=\"4\" x=\"30\""), std::string::npos);
    EXPECT_NE(host.clipboardText.find("<line dot1=\"1\" dot2=\"4\"/>"), std::string::npos);
    EXPECT_EQ(UndoManager().undoList.back()->type, UndoDotsCut);
    ASSERT_EQ(MorphAt(0).Dots.size(), 3u);
    ExpectRoundTrip([] { return PasteDots(0, 0, -1, 0, nullptr, 1); });
    ASSERT_EQ(MorphAt(0).Dots.size(), 5u);
    // New dots are appended in id order, so id 3 (old dot 1, x 10) becomes index 3.
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[3].X[0], 10.0f);
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[4].X[0], 30.0f);
    ASSERT_EQ(MorphAt(0).Lines.size(), 1u);
    EXPECT_EQ(MorphAt(0).Lines[0].Dot1, 1);
    EXPECT_EQ(MorphAt(0).Lines[0].Dot2, 4);
    // With select set, the selection is exactly the pasted dots.
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{3, 4}));
    PerformUndo(1);  // the paste, then the cut
    EXPECT_TRUE(LayoutsDeepEqual(before, Current()));
}

TEST_F(ClipboardTest, ListOrderDecidesTheCutIds) {
    LayoutBuilder builder;
    builder.AddMorph();
    for (int i = 0; i < 5; ++i) builder.AddDot(10.0f * i, 1);
    Open(builder.Build());
    // Listed in descending order to show that the document follows the list order.
    const int dots[] = {3, 1};
    ASSERT_EQ(CutDots(0, 0, -1, 2, dots), 0);
    const size_t first = host.clipboardText.find("<dot id=\"4\" x=\"30\"");
    const size_t second = host.clipboardText.find("<dot id=\"3\" x=\"10\"");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

TEST_F(ClipboardTest, PastingIntoTheOtherPictureMovesDotsWithoutNewOnes) {
    OpenTwoMorphs();
    const int dots[] = {0, 1, 2};
    ASSERT_EQ(CopyDots(0, 0, -1, 3, dots), 0);
    // Side 1 of the same morph: every id is below the dot count, so the dots only move, and the
    // two lines are already there.
    ExpectRoundTrip([] { return PasteDots(0, 1, -1, 0, nullptr, 0); });
    EXPECT_EQ(MorphAt(0).Dots.size(), 3u);
    EXPECT_EQ(MorphAt(0).Lines.size(), 2u);
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[2].X[1], 100.25f);
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[2].Y[1], 7.125f);
    // Without selection, the highest pasted index, 2, becomes active.
    EXPECT_EQ(Editing().ActiveDot, 2);
}

TEST_F(ClipboardTest, PastingIntoAMorphWithFewerDotsAddsTheRest) {
    OpenTwoMorphs();
    const int dots[] = {2, 0, 1};
    ASSERT_EQ(CopyDots(0, 0, -1, 3, dots), 0);
    // Morph 1 has one dot, so id 0 moves it and ids 1 and 2 are appended; both touching lines then
    // reconnect.
    ExpectRoundTrip([] { return PasteDots(1, 0, -1, 0, nullptr, 0); });
    ASSERT_EQ(MorphAt(1).Dots.size(), 3u);
    EXPECT_FLOAT_EQ(MorphAt(1).Dots[0].X[0], 12.5f);  // id 0 moved the existing dot
    EXPECT_FLOAT_EQ(MorphAt(1).Dots[1].X[0], 50.0f);
    EXPECT_FLOAT_EQ(MorphAt(1).Dots[2].X[0], 100.25f);
    EXPECT_EQ(MorphAt(1).Lines.size(), 2u);
}

TEST_F(ClipboardTest, PastingWithTargetsUsesTheSmallestIdsFirst) {
    OpenTwoMorphs();
    const int dots[] = {2, 0};
    // The copy holds ids 0 and 2; with one target only id 0 is used and id 2 is dropped.
    ASSERT_EQ(CopyDots(0, 0, -1, 2, dots), 0);
    const int target[] = {0};
    ExpectRoundTrip([&] { return PasteDots(1, 1, -1, 1, target, 1); });
    EXPECT_EQ(MorphAt(1).Dots.size(), 1u);
    EXPECT_FLOAT_EQ(MorphAt(1).Dots[0].X[1], 12.5f);
    EXPECT_EQ(Editing().DotSelection, (std::set<int>{0}));
    // Morph 1 has only dot 0, so target 4 fails the index check.
    const int badTarget[] = {4};
    EXPECT_EQ(PasteDots(1, 1, -1, 1, badTarget, 1), 2);
}

TEST_F(ClipboardTest, PastedLinesJoinTargetLinesEnds) {
    OpenTwoMorphs();
    const int lines[] = {0};
    ASSERT_EQ(CopyLines(0, 0, -1, 1, lines), 0);
    const int target[] = {1};
    ExpectRoundTrip([&] { return PasteLines(0, 1, -1, 1, target, 0); });
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[1].X[1], 12.5f);
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[2].X[1], 50.0f);
    EXPECT_EQ(Editing().ActiveLine, 1);
    // Without targets into morph 1: its dot 0 moves and dot 1 is new.
    host.editMode = ToInt(EditMode::EditModeSelectLines);
    ExpectRoundTrip([] { return PasteLines(1, 0, -1, 0, nullptr, 1); });
    ASSERT_EQ(MorphAt(1).Dots.size(), 2u);
    ASSERT_EQ(MorphAt(1).Lines.size(), 1u);
    EXPECT_EQ(Editing().LineSelection, (std::set<int>{0}));
    const Layout before(Current());
    const int cut[] = {0};
    // Cuts the line just pasted; undoing must restore the layout saved just before.
    ASSERT_EQ(CutLines(1, 0, -1, 1, cut), 0);
    EXPECT_EQ(UndoManager().undoList.back()->type, UndoLinesCut);
    EXPECT_TRUE(MorphAt(1).Lines.empty());
    PerformUndo(0);
    EXPECT_TRUE(LayoutsDeepEqual(before, Current()));
}

TEST_F(ClipboardTest, PositionsOutsideThePictureAreClamped) {
    OpenTwoMorphs();
    // A border of 3 widens the bounds that ToViewPoint clamps against, which the expected values
    // reflect.
    MorphAt(1).Options.DotBorder[0] = 3;
    // The document has no version attribute, since only the name and type are checked.
    host.clipboardText = std::string(kHeader) +
                         "<tavrolin_clipboard type=\"dots\"><dot id=\"0\" x=\"-500\" y=\"1e4\"/>"
                         "</tavrolin_clipboard>";
    // Tells the fake host to answer reads with clipboardText.
    host.hasClipboardText = true;
    ASSERT_EQ(PasteDots(1, 0, -1, 0, nullptr, 0), 0);
    EXPECT_FLOAT_EQ(MorphAt(1).Dots[0].X[0], -3.495f);
    EXPECT_FLOAT_EQ(MorphAt(1).Dots[0].Y[0], 242.495f);
}

TEST_F(ClipboardTest, OutsideInputIsCheckedBeforeAnythingChanges) {
    OpenTwoMorphs();
    // Every case must leave this layout unchanged, with no undo entry.
    const Layout before(Current());
    struct Case {
        const char* what;
        std::string text;
        int dotsResult;
        int linesResult;
    };
    const std::string root = "<tavrolin_clipboard version=\"3.16\" type=";
    // Each case fails in a different check: parsing, root name, type, float range, int range, or a
    // bad value after a good one.
    const Case cases[] = {
        {"empty", "", 3, 3},
        {"not XML", "dots", 3, 3},
        {"another root", std::string(kHeader) + "<clipboard type=\"dots\"/>", 3, 3},
        {"another type", std::string(kHeader) + root + "\"points\"/>", 3, 3},
        {"broken XML", std::string(kHeader) + root + "\"dots\"><dot id=\"1\"", 3, 3},
        {"infinite",
         std::string(kHeader) + root + "\"dots\"><dot id=\"9\" x=\"inf\"/></tavrolin_clipboard>", 3,
         3},
        {"nan",
         std::string(kHeader) + root +
             "\"lines\"><line dot1=\"0\" dot2=\"9\" x1=\"nan\"/></tavrolin_clipboard>",
         3, 3},
        {"huge",
         std::string(kHeader) + root + "\"dots\"><dot id=\"9\" x=\"1e999\"/></tavrolin_clipboard>",
         3, 3},
        {"huge id",
         std::string(kHeader) + root + "\"dots\"><dot id=\"99999999999\"/></tavrolin_clipboard>", 3,
         3},
        {"second dot bad",
         std::string(kHeader) + root +
             "\"dots\"><dot id=\"5\"/><dot id=\"6\" y=\"-inf\"/></tavrolin_clipboard>",
         3, 3},
    };
    host.hasClipboardText = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clipboardText = c.text;
        EXPECT_EQ(PasteDots(0, 0, -1, 0, nullptr, 1), c.dotsResult);
        EXPECT_EQ(PasteLines(0, 0, -1, 0, nullptr, 1), c.linesResult);
        // Checked after both pastes, so neither call may have changed anything.
        EXPECT_TRUE(LayoutsDeepEqual(before, Current()));
        EXPECT_EQ(GetUndoCount(), 0);
    }
    // Negative ids name no dot and are dropped; a leading number is read as far as it goes.
    host.clipboardText = std::string(kHeader) + root +
                         "\"dots\"><dot id=\"-1\" x=\"1\"/><dot id=\"-7\"/><dot id=\"3abc\" "
                         "x=\"2.5px\" y=\"+4\"/></tavrolin_clipboard>";
    // With the text below: ids -1 and -7 are dropped, "3abc" reads as id 3, "2.5px" as 2.5 and
    // "+4" as 4.
    EXPECT_EQ(GetClipboardKind(), ToInt(ClipboardKind::ClipboardDots));
    ASSERT_EQ(PasteDots(0, 0, -1, 0, nullptr, 0), 0);
    // Morph 0 had three dots, so id 3 becomes a fourth.
    ASSERT_EQ(MorphAt(0).Dots.size(), 4u);
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[3].X[0], 2.5f);
    EXPECT_FLOAT_EQ(MorphAt(0).Dots[3].Y[0], 4.0f);
}

TEST_F(ClipboardTest, AddressChecks) {
    OpenTwoMorphs();
    const int dots[] = {0};
    const int badDots[] = {3};
    // Morph 2 does not exist; the next calls use side 2, then location 5000 on side -1 and on side
    // 0.
    EXPECT_EQ(CopyDots(2, 0, -1, 1, dots), 2);
    EXPECT_EQ(CopyDots(0, 2, -1, 1, dots), 2);
    EXPECT_EQ(CopyDots(0, -1, 5000, 1, dots), 2);
    EXPECT_EQ(CopyDots(0, 0, 5000, 1, dots), 2);
    EXPECT_EQ(CopyDots(0, 0, -1, 1, badDots), 2);
    EXPECT_EQ(CutLines(0, 0, -1, 1, badDots), 2);
    // No failed call wrote the host clipboard.
    EXPECT_FALSE(host.hasClipboardText);
    EXPECT_EQ(MorphAt(0).Dots.size(), 3u);
    Engine().CurrentLayout.reset();
    // With no layout open, the picture check fails first.
    EXPECT_EQ(PasteDots(0, 0, -1, 0, nullptr, 0), 4);
}

TEST_F(ClipboardTest, AHostWithoutClipboardCallbacksUsesTheEnginesText) {
    OpenTwoMorphs();
    // With both callbacks cleared, copy and paste go through the engine's string.
    SetReadClipboardTextCallback(nullptr);
    SetWriteClipboardTextCallback(nullptr);
    EXPECT_EQ(GetClipboardKind(), ToInt(ClipboardKind::ClipboardNone));
    const int dots[] = {1};
    ASSERT_EQ(CopyDots(0, 0, -1, 1, dots), 0);
    EXPECT_EQ(GetClipboardKind(), ToInt(ClipboardKind::ClipboardDots));
    // The fake host's clipboard stays unwritten.
    EXPECT_FALSE(host.hasClipboardText);
    ASSERT_EQ(PasteDots(1, 0, -1, 0, nullptr, 0), 0);
    EXPECT_EQ(MorphAt(1).Dots.size(), 2u);
    // Dot 1 of morph 0 was id 1, which is new in a one-dot morph.
    EXPECT_FLOAT_EQ(MorphAt(1).Dots[1].X[0], 50.0f);
}

TEST_F(ClipboardTest, AHostAnswerOfAnotherLengthReadsAsEmpty) {
    OpenTwoMorphs();
    // Reports 10 bytes, then returns 3, so the two answers disagree.
    SetReadClipboardTextCallback([](char* buffer) {
        if (buffer != nullptr) std::strcpy(buffer, "<?");
        return buffer == nullptr ? 10 : 3;
    });
    EXPECT_EQ(GetClipboardText(), "");
    // A negative size reads as an empty clipboard.
    SetReadClipboardTextCallback([](char*) { return -5; });
    EXPECT_EQ(GetClipboardText(), "");
}

}  // namespace

namespace {

// Morph 0 holds `dots` dots scattered over a 640 x 480 picture with lines from each dot to the
// next two; morph 1 is empty.
std::unique_ptr<Layout> ManyDotsLayout(int dots, bool lines) {
    LayoutBuilder builder(640, 480);
    builder.AddMorph();
    // A fixed seed makes every run build the same layout.
    unsigned seed = 12345;
    const auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        // Results are multiples of 1/8 in [0, range); for 640 the largest is 639.875.
        return static_cast<float>((seed >> 8) % static_cast<unsigned>(range * 8)) / 8.0f;
    };
    // Each dot gets one position for each of the two pictures.
    for (int i = 0; i < dots; ++i) builder.AddDot(next(640), next(480), next(640), next(480));
    if (lines) {
        // Only every third dot starts lines: for 2000 dots, i runs 0, 3, …, 1995, giving 666
        // pairs, 1332 lines.
        for (int i = 0; i + 2 < dots; i += 3) builder.AddLine(i, i + 1).AddLine(i, i + 2);
    }
    builder.AddMorph();
    return builder.Build();
}

}  // namespace

TEST_F(ClipboardTest, LargePastesRebuildTheMeshOnce) {
    // The mesh was rebuilt for every pasted dot: 9 s for 10,000 dots, 46 s for 20,000 lines.
    constexpr int kDots = 2000;
    // Morph 1 is empty, so all 2000 ids become new dots in one paste.
    Open(ManyDotsLayout(kDots, true));
    std::vector<int> all(kDots);
    for (int i = 0; i < kDots; ++i) all[i] = i;
    // Every dot is copied, so all 1332 lines are written as touching lines.
    ASSERT_EQ(CopyDots(0, 0, -1, kDots, all.data()), 0);
    ExpectFinishesWithin(
        std::chrono::seconds(20), [] { EXPECT_EQ(PasteDots(1, 0, -1, 0, nullptr, 1), 0); },
        "pasting 2,000 dots");
    EndEdit();
    EXPECT_EQ(MorphAt(1).Dots.size(), static_cast<size_t>(kDots));
    EXPECT_TRUE(LayoutInvariantsHold(Current()));

    Open(ManyDotsLayout(kDots, true));
    const int lineCount = static_cast<int>(MorphAt(0).Lines.size());
    std::vector<int> lines(lineCount);
    for (int i = 0; i < lineCount; ++i) lines[i] = i;
    // A lines paste into the empty morph 1 creates every end dot and every line.
    ASSERT_EQ(CopyLines(0, 0, -1, lineCount, lines.data()), 0);
    ExpectFinishesWithin(
        std::chrono::seconds(20), [] { EXPECT_EQ(PasteLines(1, 0, -1, 0, nullptr, 1), 0); },
        "pasting lines");
    EndEdit();
    // Each copied line must arrive exactly once.
    EXPECT_EQ(MorphAt(1).Lines.size(), static_cast<size_t>(lineCount));
    EXPECT_TRUE(LayoutInvariantsHold(Current()));
}

TEST_F(ClipboardTest, DotsBeyondTheCapAreRefusedWhole) {
    // A clipboard document is outside input: its ids may ask for any number of new dots.
    Open(ManyDotsLayout(5, false));
    // Ids 0 to MaxDotsPerMorph make one id more than the cap.
    std::string document =
        std::string(kHeader) + "<tavrolin_clipboard version=\"3.16\" type=\"dots\">\r\n";
    for (int id = 0; id <= MaxDotsPerMorph; ++id)
        document += "\t<dot id=\"" + std::to_string(id) + "\" x=\"1\" y=\"2\"/>\r\n";
    document += "</tavrolin_clipboard>\r\n";
    SetClipboardText(document);
    // Loads the built-in language so that the refusal message has its text.
    LoadLanguageText(BuiltInLanguageText());
    // The refusal names the cap, so the user learns why nothing was pasted.
    const std::string why = "A morph holds at most 10,000 dots; there is no room for more.";
    const Layout before(Current());
    // Morph 1 has no dots and morph 0 has five; either way the total would be one past the cap.
    for (int morph : {1, 0}) {
        SetLastEngineMessage("");
        EXPECT_EQ(PasteDots(morph, 0, -1, 0, nullptr, 1), TooManyDots);
        EXPECT_EQ(LastEngineMessage(), why);
    }
    EndEdit();
    // Neither refused paste may have changed the layout.
    EXPECT_TRUE(LayoutsDeepEqual(before, Current()));

    // Adding one dot to a morph at the cap is refused too, alone or for a line's end.
    Open(ManyDotsLayout(MaxDotsPerMorph, false));
    // The cap is enforced for both the dots and the lines undo type.
    for (int undoType : {UndoDotsAdd, UndoLinesAdd}) {
        SetLastEngineMessage("");
        EXPECT_EQ(AddDotInGroup(0, 0, -1, 10.0f, 10.0f, undoType), TooManyDots);
        EXPECT_EQ(LastEngineMessage(), why);
    }
    EXPECT_EQ(MorphAt(0).Dots.size(), static_cast<size_t>(MaxDotsPerMorph));
}
