/*
 * Drives PictureViewCommands against a scripted engine and a scripted host. ItemEngine stands in
 * for the engine API through ScopedEngineApi: it answers focus, selection, attribute, clipboard
 * and key-frame queries from public fields and logs every change as one string. FakeHost logs tool
 * switches, redraw suspension, window fitting and loads in the order they are asked for. Each test
 * sets fields on both, then checks what onUpdateCommand reports or which calls onCommand leaves in
 * the logs; a command that wrote something is expected to end its calls with EndEdit. Dialogs are
 * swapped per test through PictureDialogs() while the fixture's ScopedPictureDialogs is alive.
 */
#include "app/views/picture_view_commands.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <string>
#include <vector>

#include "app/views/picture_view_dialogs.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/item_grid_colors.h"

namespace {

// Comma-joins the values with no spaces, so {0, 3, 255} gives "0,3,255" and an empty list gives an
// empty string, which is how the logged argument lists are spelt.
std::string Join(std::initializer_list<int> values) {
    std::string text;
    for (int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
}

// Brackets the first count items with single spaces, so count 2 over {1, 3} gives "[1 3]" and
// count 0 gives "[]"; items is not read when count is 0, so a null pointer is fine then.
std::string List(int count, const int* items) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + std::to_string(items[i]);
    return text + "]";
}

// Dots and lines with attributes, focus and selection in one picture each, a clipboard kind,
// timeline key frames and what the morph shows; every change is recorded.
class ItemEngine : public FakeEngineApi {
public:
    // Each field is -1 until set; the commands read -1 back as automatic, and the three channels
    // are kept apart because the engine takes them separately while the commands pass colours
    // packed.
    struct Item {
        int r = -1, g = -1, b = -1, opacity = -1, style = -1, size = -1;
    };
    // Four dots and three lines; every getter and setter indexes with at(), so an item number
    // outside these throws instead of passing unnoticed.
    std::vector<Item> dots = std::vector<Item>(4);
    std::vector<Item> lines = std::vector<Item>(3);
    // The picture each focus or selection belongs to; the commands compare these with the host's
    // picture, and tests leave one default-constructed when it must not count as this window's.
    PictureRef dotFocusAt, dotSelectionAt, lineFocusAt, lineSelectionAt;
    int dotFocus = -1;
    int lineFocus = -1;
    std::vector<int> dotSelection, lineSelection;
    int clipboardKind = 0;
    int keyFrames = 0;
    // Dots, lines and triangles shown in pictures, in that order; only the dots entry has a setter
    // here.
    int shown[3] = {1, 1, 1};
    int hasPicture = 1;
    int allDotsSelected = 0;

    // Hands the focus back through out parameters in the engine's own shape: the picture's morph,
    // side and location, then the item, -1 for none.
    void GetDotFocus(int* m, int* s, int* l, int* d) override {
        *m = dotFocusAt.morph, *s = dotFocusAt.side, *l = dotFocusAt.location, *d = dotFocus;
    }
    void GetLineFocus(int* m, int* s, int* l, int* d) override {
        *m = lineFocusAt.morph, *s = lineFocusAt.side, *l = lineFocusAt.location, *d = lineFocus;
    }
    int GetDotSelectionCount(int* m, int* s, int* l) override {
        *m = dotSelectionAt.morph, *s = dotSelectionAt.side, *l = dotSelectionAt.location;
        return static_cast<int>(dotSelection.size());
    }
    // Copies the whole selection, so out must hold at least the count from GetDotSelectionCount;
    // an empty selection returns 2, a non-zero result, after copying nothing.
    int GetSelectedDots(int* out) override {
        std::copy(dotSelection.begin(), dotSelection.end(), out);
        return dotSelection.empty() ? 2 : 0;
    }
    int GetLineSelectionCount(int* m, int* s, int* l) override {
        *m = lineSelectionAt.morph, *s = lineSelectionAt.side, *l = lineSelectionAt.location;
        return static_cast<int>(lineSelection.size());
    }
    int GetSelectedLines(int* out) override {
        std::copy(lineSelection.begin(), lineSelection.end(), out);
        return lineSelection.empty() ? 2 : 0;
    }
    int AreAllDotsSelected(int, int, int) override { return allDotsSelected; }

    int GetDotColor(int, int d, int* r, int* g, int* b) override {
        const Item& i = dots.at(static_cast<size_t>(d));
        *r = i.r, *g = i.g, *b = i.b;
        return 0;
    }
    int GetDotOpacity(int, int d, int* v) override { return *v = dots.at(d).opacity, 0; }
    int GetDotStyle(int, int d, int* v) override { return *v = dots.at(d).style, 0; }
    int GetDotSize(int, int d, int* v) override { return *v = dots.at(d).size, 0; }
    int GetLineColor(int, int l, int* r, int* g, int* b) override {
        const Item& i = lines.at(static_cast<size_t>(l));
        *r = i.r, *g = i.g, *b = i.b;
        return 0;
    }
    int GetLineOpacity(int, int l, int* v) override { return *v = lines.at(l).opacity, 0; }
    int GetLineSize(int, int l, int* v) override { return *v = lines.at(l).size, 0; }
    int SetDotColor(int m, int d, int r, int g, int b) override {
        dots.at(d).r = r, dots.at(d).g = g, dots.at(d).b = b;
        return Log("SetDotColor", {m, d, r, g, b});
    }
    int SetDotOpacity(int m, int d, int v) override {
        dots.at(d).opacity = v;
        return Log("SetDotOpacity", {m, d, v});
    }
    int SetDotStyle(int m, int d, int v) override {
        dots.at(d).style = v;
        return Log("SetDotStyle", {m, d, v});
    }
    int SetDotSize(int m, int d, int v) override {
        dots.at(d).size = v;
        return Log("SetDotSize", {m, d, v});
    }
    int SetLineColor(int m, int l, int r, int g, int b) override {
        lines.at(l).r = r, lines.at(l).g = g, lines.at(l).b = b;
        return Log("SetLineColor", {m, l, r, g, b});
    }
    int SetLineOpacity(int m, int l, int v) override {
        lines.at(l).opacity = v;
        return Log("SetLineOpacity", {m, l, v});
    }
    int SetLineSize(int m, int l, int v) override {
        lines.at(l).size = v;
        return Log("SetLineSize", {m, l, v});
    }
    // Colour and style stepping only log; the stored item is left alone, so tests check the call,
    // not the value.
    int NextDotColor(int m, int d) override { return Log("NextDotColor", {m, d}); }
    int PrevLineColor(int m, int l) override { return Log("PrevLineColor", {m, l}); }
    int NextDotStyle(int m, int d) override { return Log("NextDotStyle", {m, d}); }

    int CutDots(int m, int s, int l, int n, const int* d) override {
        return Log("CutDots", {m, s, l}, List(n, d));
    }
    int CopyLines(int m, int s, int l, int n, const int* d) override {
        return Log("CopyLines", {m, s, l}, List(n, d));
    }
    int GetClipboardKind() override { return clipboardKind; }
    // The logged select flag is the one the tests use to tell a move-tool paste (0) from a
    // select-tool paste (1).
    int PasteDots(int m, int s, int l, int n, const int* d, int select) override {
        return Log("PasteDots", {m, s, l}, List(n, d) + " select " + std::to_string(select));
    }
    int PasteLines(int m, int s, int l, int n, const int* d, int select) override {
        return Log("PasteLines", {m, s, l}, List(n, d) + " select " + std::to_string(select));
    }
    int DeleteDot(int m, int s, int l, int d) override { return Log("DeleteDot", {m, s, l, d}); }
    int DeleteDots(int m, int s, int l, int n, const int* d) override {
        return Log("DeleteDots", {m, s, l}, List(n, d));
    }
    int DeleteLines(int m, int s, int l, int n, const int* d) override {
        return Log("DeleteLines", {m, s, l}, List(n, d));
    }
    int ResetDotsFadeGraph(int m, int n, const int* d, int preset) override {
        return Log("ResetDotsFadeGraph", {m}, List(n, d) + " preset " + std::to_string(preset));
    }
    // Key frames exist only for side -1; any other side returns 2. A null buffer or one smaller
    // than keyFrames gets the needed count back, with 3 when any exist, so the caller asks twice;
    // a large enough buffer gets keyFrames entries, each at location 5000.
    int GetKeyFrameLocations(int, int side, int* count, int* locations) override {
        if (side != -1) return 2;
        if (locations == nullptr || *count < keyFrames) {
            *count = keyFrames;
            return keyFrames > 0 ? 3 : 0;
        }
        for (int i = 0; i < keyFrames; ++i) locations[i] = 5000;
        *count = keyFrames;
        return 0;
    }
    // Logs the picture, then the from and to locations, then the dots, as "InterpolateKeyFrameDots
    // 0,-1,2500,-1,7500 [2 3]".
    int InterpolateKeyFrameDots(int m, int s, int l, int from, int to, int n,
                                const int* d) override {
        return Log("InterpolateKeyFrameDots", {m, s, l, from, to}, List(n, d));
    }
    int SetDotHover(int m, int s, int l, int d) override {
        return Log("SetDotHover", {m, s, l, d});
    }
    int GetMorphDotsInPictures(int, int* on) override { return *on = shown[0], 0; }
    int SetMorphDotsInPictures(int m, int on) override {
        shown[0] = on;
        return Log("SetMorphDotsInPictures", {m, on});
    }
    int GetMorphLinesInPictures(int, int* on) override { return *on = shown[1], 0; }
    int GetMorphTrianglesInPictures(int, int* on) override { return *on = shown[2], 0; }
    int HasPictureFile(int, int) override { return hasPicture; }
    // A null path is logged as "none", which is how clearing a picture shows up in the calls.
    int LoadPicture(int m, int s, const char* path, std::string* message) override {
        message->clear();
        return Log("LoadPicture", {m, s}, path == nullptr ? "none" : path);
    }

    // Morph defaults for the customise dialog.
    int GetMorphDotScheme(int, int* v) override { return *v = 3, 0; }
    // Fixed morph defaults (scheme 3, colour channels FF 66 00, opacity 200, style 1, size 5) that
    // the defaults dialog must receive translated into list entries.
    int GetMorphDotColor(int, int* r, int* g, int* b) override {
        *r = 0xFF, *g = 0x66, *b = 0x00;
        return 0;
    }
    int GetMorphDotOpacity(int, int* v) override { return *v = 200, 0; }
    int GetMorphDotStyle(int, int* v) override { return *v = 1, 0; }
    int GetMorphDotSize(int, int* v) override { return *v = 5, 0; }
    int SetMorphDotScheme(int m, int v) override { return Log("SetMorphDotScheme", {m, v}); }
    int SetMorphDotColor(int m, int r, int g, int b) override {
        return Log("SetMorphDotColor", {m, r, g, b});
    }
    int SetMorphDotOpacity(int m, int v) override { return Log("SetMorphDotOpacity", {m, v}); }
    int SetMorphDotStyle(int m, int v) override { return Log("SetMorphDotStyle", {m, v}); }
    int SetMorphDotSize(int m, int v) override { return Log("SetMorphDotSize", {m, v}); }

    // The changes only, without the queries' noise.
    std::vector<std::string> Changes() const { return calls; }

private:
    // Every change returns 0 and appends the name, the comma-joined numbers and any extra text,
    // e.g. "SetDotColor 0,3,255,102,0".
    int Log(const char* name, std::initializer_list<int> values, const std::string& more = {}) {
        calls.push_back(std::string(name) + " " + Join(values) + (more.empty() ? "" : " " + more));
        return 0;
    }
};

// Starts on the pan tool, which targets no items; dragging and the load result can be switched per
// test, and each host request adds one line to log.
class FakeHost : public PictureViewHost {
public:
    PictureRef ref{0, 0, -1};
    int tool = ID_TOOLS_PAN;
    bool drag = false;
    std::vector<std::string> log;
    bool loadResult = true;

    PictureRef pictureRef() const override { return ref; }
    int currentTool() const override { return tool; }
    void setCurrentTool(int t) override {
        tool = t;
        log.push_back("tool " + std::to_string(t));
    }
    bool dragging() const override { return drag; }
    void setFrameRedraw(bool on) override { log.push_back(on ? "redraw on" : "redraw off"); }
    void zoomToWindow() override { log.push_back("zoomToWindow"); }
    void fitPictureWindow(int morph, int side) override {
        log.push_back("fit " + Join({morph, side}));
    }
    void browsePicture(int morph, int side) override {
        log.push_back("browse " + Join({morph, side}));
    }
    bool loadPictureFile(int morph, int side, const QByteArray& path) override {
        log.push_back("load " + Join({morph, side}) + " " + path.toStdString());
        return loadResult;
    }
    QWidget* dialogParent() override { return nullptr; }
};

class PictureViewCommandsTest : public ::testing::Test {
protected:
    // m_engine is declared before m_scope, so it is fully built when the scope installs it; the
    // dialog scope starts with empty dialogs, so a test sets only those it uses. One open layout
    // with a single morph of type 0.
    PictureViewCommandsTest() : m_scope(m_engine), m_dialogs(PictureViewDialogs{}) {
        m_engine.layoutOpen = 1;
        m_engine.morphTypes = {0};
    }
    // Fails the test when onUpdateCommand does not claim the id, then returns the filled update so
    // a check can read enabled, checked, color or shownCommand.
    CommandUpdate update(int id) {
        CommandUpdate u;
        u.id = id;
        EXPECT_TRUE(m_commands.onUpdateCommand(u)) << id;
        return u;
    }
    // Clears the engine's call log first, so a check after it sees only this command's calls;
    // color travels in the args' second field and stays -1 for commands that take none.
    bool run(int id, int color = -1) {
        m_engine.calls.clear();
        return m_commands.onCommand(id, CommandArgs{0, color, {}});
    }
    // Puts a dot selection into this window with the select-dots tool, the combination that gives
    // the SelectedDots target.
    void selectDots(std::vector<int> dots) {
        m_host.tool = ID_TOOLS_SELECTDOTS;
        m_engine.dotSelectionAt = m_host.ref;
        m_engine.dotSelection = std::move(dots);
    }

    ItemEngine m_engine;
    ScopedEngineApi m_scope;
    ScopedPictureDialogs m_dialogs;
    FakeHost m_host;
    PictureViewCommands m_commands{m_host};
};

}  // namespace

// Move tools look only at their own kind of focus, so focus in another picture gives None even
// with selections here; select tools need their selection in this window, and add-dots and pan
// never target items whatever is focused.
TEST_F(PictureViewCommandsTest, TheTargetFollowsTheToolAndOnlyThisWindowsFocusOrSelection) {
    const PictureRef here{0, 0, -1};
    const PictureRef other{0, 1, -1};
    struct Case {
        int tool;
        PictureRef dotFocus, dotSelection, lineFocus, lineSelection;
        AttributeTarget expected;
    };
    const Case cases[] = {
        {ID_TOOLS_MOVEDOTS, here, {}, {}, {}, AttributeTarget::FocusedDot},
        {ID_TOOLS_MOVEDOTS, other, here, here, here, AttributeTarget::None},
        {ID_TOOLS_SELECTDOTS, here, here, {}, {}, AttributeTarget::SelectedDots},
        {ID_TOOLS_SELECTDOTS, here, other, {}, {}, AttributeTarget::None},
        {ID_TOOLS_MOVELINES, {}, {}, here, {}, AttributeTarget::FocusedLine},
        {ID_TOOLS_SELECTLINES, {}, {}, here, here, AttributeTarget::SelectedLines},
        {ID_TOOLS_SELECTLINES, {}, {}, here, other, AttributeTarget::None},
        {ID_TOOLS_ADDDOTS, here, here, here, here, AttributeTarget::None},
        {ID_TOOLS_PAN, here, here, here, here, AttributeTarget::None},
    };
    m_engine.dotFocus = 2;
    m_engine.lineFocus = 1;
    m_engine.dotSelection = {1, 3};
    m_engine.lineSelection = {0};
    for (const Case& c : cases) {
        m_host.tool = c.tool;
        m_engine.dotFocusAt = c.dotFocus;
        m_engine.dotSelectionAt = c.dotSelection;
        m_engine.lineFocusAt = c.lineFocus;
        m_engine.lineSelectionAt = c.lineSelection;
        EXPECT_EQ(m_commands.attributeTarget(), c.expected) << c.tool;
    }
    // A focus picture that is this window but no focused item is no target either.
    m_host.tool = ID_TOOLS_MOVEDOTS;
    m_engine.dotFocusAt = here;
    m_engine.dotFocus = -1;
    EXPECT_EQ(m_commands.attributeTarget(), AttributeTarget::None);
}

// Dot focus sits on side 1 while this window is side 0, so each edit and item command is disabled
// here, the colour button shows 0 and the lists show their automatic entries.
TEST_F(PictureViewCommandsTest, FocusInAnotherWindowDisablesTheEditAndItemCommandsHere) {
    m_host.tool = ID_TOOLS_MOVEDOTS;
    m_engine.dotFocusAt = PictureRef{0, 1, -1};
    m_engine.dotFocus = 0;
    for (int id :
         {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_DELETE, ID_EDIT_ITEMCOLOR, ID_EDIT_ITEMOPACITY,
          ID_EDIT_DOTOPACITY_128, ID_EDIT_DOTSIZE_5, ID_EDIT_NEXTCOLOR})
        EXPECT_FALSE(update(id).enabled) << id;
    EXPECT_EQ(update(ID_EDIT_ITEMCOLOR).color, 0);
    EXPECT_EQ(update(ID_EDIT_ITEMOPACITY).shownCommand, ID_EDIT_DOTOPACITY_AUTO);
    EXPECT_EQ(update(ID_EDIT_ITEMSTYLE).shownCommand, ID_EDIT_DOTSTYLE_AUTO);
    EXPECT_EQ(update(ID_EDIT_ITEMSIZE).shownCommand, ID_EDIT_DOTSIZE_AUTO);
    // A disabled delete run anyway must reach no engine call, not even EndEdit.
    run(ID_EDIT_DELETE);
    EXPECT_TRUE(m_engine.calls.empty());

    // Once the focus is in this window, delete removes just the focused dot by number.
    m_engine.dotFocusAt = m_host.ref;
    EXPECT_TRUE(update(ID_EDIT_DELETE).enabled);
    run(ID_EDIT_DELETE);
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"DeleteDot 0,0,-1,0", "EndEdit"}));
}

// The button colour is 0x00RRGGBB, -2 for differing colours (an automatic dot and a coloured one
// differ too) and -1 for all automatic. The grid shows a colour only when the common one is in it:
// 0xFF6600 is, 0x123456 is not and checks more-colours instead.
TEST_F(PictureViewCommandsTest, ColourControlsShowMixedAutomaticGridAndCustomColours) {
    selectDots({1, 2});
    struct Case {
        int first[3], second[3];
        int button;  // the colour the button shows, 0x00RRGGBB
        bool automatic, more;
        int grid;
    };
    const Case cases[] = {
        // Two dots of different colours: the more-colours picture, nothing checked or picked.
        {{255, 0, 0}, {0, 0, 255}, -2, false, false, -1},
        {{-1, -1, -1}, {-1, -1, -1}, -1, true, false, -1},
        {{0xFF, 0x66, 0x00}, {0xFF, 0x66, 0x00}, 0xFF6600, false, false, 0xFF6600},
        {{0x12, 0x34, 0x56}, {0x12, 0x34, 0x56}, 0x123456, false, true, -1},
        {{-1, -1, -1}, {1, 2, 3}, -2, false, false, -1},
    };
    for (const Case& c : cases) {
        auto& a = m_engine.dots[1];
        auto& b = m_engine.dots[2];
        a.r = c.first[0], a.g = c.first[1], a.b = c.first[2];
        b.r = c.second[0], b.g = c.second[1], b.b = c.second[2];
        EXPECT_EQ(update(ID_EDIT_ITEMCOLOR).color, c.button) << c.button;
        EXPECT_EQ(update(ID_EDIT_ITEMCOLOR_AUTO).checked, c.automatic) << c.button;
        EXPECT_EQ(update(ID_EDIT_ITEMCOLOR_MORE).checked, c.more) << c.button;
        EXPECT_EQ(update(ID_EDIT_ITEMCOLOR_COLORS).color, c.grid) << c.button;
    }
}

// Grid entry 9 reaches the engine split into channels 255, 102, 0 for each selected dot, and the
// two-dot change is wrapped in exactly one redraw off and on.
TEST_F(PictureViewCommandsTest, PickingAColourSetsEverySelectedItemWithOneRedraw) {
    selectDots({0, 3});
    ASSERT_TRUE(run(ID_EDIT_ITEMCOLOR_COLORS, ItemGridColors()[9]));  // #FF6600
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"SetDotColor 0,0,255,102,0",
                                                        "SetDotColor 0,3,255,102,0", "EndEdit"}));
    EXPECT_EQ(m_host.log, (std::vector<std::string>{"redraw off", "redraw on"}));

    run(ID_EDIT_ITEMCOLOR_AUTO);
    EXPECT_EQ(m_engine.calls.front(), "SetDotColor 0,0,-1,-1,-1");

    // A line target: lines, no style, the line lists.
    m_host.tool = ID_TOOLS_MOVELINES;
    m_engine.lineFocusAt = m_host.ref;
    m_engine.lineFocus = 2;
    m_engine.lines[2].opacity = 100;
    m_engine.lines[2].size = 4;
    // The stored opacity 100 shows and checks the line list's 128 entry.
    EXPECT_TRUE(update(ID_EDIT_LINEOPACITY_128).checked.value_or(false));
    EXPECT_FALSE(update(ID_EDIT_DOTOPACITY_128).enabled);
    EXPECT_FALSE(update(ID_EDIT_DOTSTYLE_CIRCLE).enabled);
    EXPECT_FALSE(update(ID_EDIT_NEXTSTYLE).enabled);
    EXPECT_EQ(update(ID_EDIT_ITEMSIZE).shownCommand, ID_EDIT_LINESIZE_4);
    EXPECT_EQ(update(ID_EDIT_ITEMOPACITY).shownCommand, ID_EDIT_LINEOPACITY_128);
    m_host.log.clear();
    run(ID_EDIT_LINESIZE_1);
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"SetLineSize 0,2,1", "EndEdit"}));
    EXPECT_TRUE(m_host.log.empty());  // one focused item: no redraw suspension
}

// Opacities 255 and 128 differ, so the list shows its mix entry, which is itself disabled, and the
// loop checks no entry from automatic through 0 is ticked; the shared style 3 shows and checks the
// heart entry.
TEST_F(PictureViewCommandsTest, MixedValuesShowTheMixItemsAndChecksNothing) {
    selectDots({0, 1});
    m_engine.dots[0].opacity = 255;
    m_engine.dots[1].opacity = 128;
    m_engine.dots[0].style = m_engine.dots[1].style = 3;
    EXPECT_EQ(update(ID_EDIT_ITEMOPACITY).shownCommand, ID_EDIT_DOTOPACITY_MIX);
    EXPECT_EQ(update(ID_EDIT_ITEMSTYLE).shownCommand, ID_EDIT_DOTSTYLE_HEART);
    EXPECT_TRUE(update(ID_EDIT_DOTSTYLE_HEART).checked.value_or(false));
    for (int id = ID_EDIT_DOTOPACITY_AUTO; id <= ID_EDIT_DOTOPACITY_0; ++id)
        EXPECT_FALSE(update(id).checked.value_or(false)) << id;
    EXPECT_FALSE(update(ID_EDIT_DOTOPACITY_MIX).enabled);
}

// A dot clipboard (kind 1) pastes only with a dot move or select tool and a line clipboard (kind
// 2) only with a line one. Move tools pass the focused item or none with select 0; select tools
// pass the current selection with select 1.
TEST_F(PictureViewCommandsTest, PasteGoesToThisPictureByTool) {
    const PictureRef here = m_host.ref;
    struct Case {
        int tool;
        int clipboard;
        bool focused;
        std::vector<int> selection;
        bool enabled;
        std::string call;
    };
    const Case cases[] = {
        {ID_TOOLS_MOVEDOTS, 1, true, {}, true, "PasteDots 0,0,-1 [2] select 0"},
        {ID_TOOLS_MOVEDOTS, 1, false, {}, true, "PasteDots 0,0,-1 [] select 0"},
        {ID_TOOLS_SELECTDOTS, 1, false, {1, 3}, true, "PasteDots 0,0,-1 [1 3] select 1"},
        {ID_TOOLS_SELECTDOTS, 1, false, {}, true, "PasteDots 0,0,-1 [] select 1"},
        {ID_TOOLS_MOVELINES, 2, true, {}, true, "PasteLines 0,0,-1 [1] select 0"},
        {ID_TOOLS_SELECTLINES, 2, false, {}, true, "PasteLines 0,0,-1 [] select 1"},
        // A lines clipboard with a dot tool, and the reverse, and other tools.
        {ID_TOOLS_MOVEDOTS, 2, true, {}, false, ""},
        {ID_TOOLS_SELECTLINES, 1, false, {}, false, ""},
        {ID_TOOLS_ADDDOTS, 1, false, {}, false, ""},
        {ID_TOOLS_MOVEDOTS, 0, false, {}, false, ""},
    };
    for (const Case& c : cases) {
        m_host.tool = c.tool;
        m_engine.clipboardKind = c.clipboard;
        m_engine.dotFocusAt = m_engine.lineFocusAt = c.focused ? here : PictureRef{};
        m_engine.dotFocus = c.focused ? 2 : -1;
        m_engine.lineFocus = c.focused ? 1 : -1;
        m_engine.dotSelectionAt = here;
        m_engine.dotSelection = c.selection;
        EXPECT_EQ(update(ID_EDIT_PASTE).enabled, c.enabled) << c.call;
        if (!c.enabled) continue;
        run(ID_EDIT_PASTE);
        EXPECT_EQ(m_engine.calls, (std::vector<std::string>{c.call, "EndEdit"}));
    }
}

// Cut, copy and delete pass the picture and the whole ascending selection in one call each.
TEST_F(PictureViewCommandsTest, CutCopyAndDeleteHandOverTheTargetsItems) {
    selectDots({0, 2, 3});
    run(ID_EDIT_CUT);
    EXPECT_EQ(m_engine.calls.front(), "CutDots 0,0,-1 [0 2 3]");
    run(ID_EDIT_DELETE);
    EXPECT_EQ(m_engine.calls.front(), "DeleteDots 0,0,-1 [0 2 3]");
    m_host.tool = ID_TOOLS_SELECTLINES;
    m_engine.lineSelectionAt = m_host.ref;
    m_engine.lineSelection = {1, 2};
    run(ID_EDIT_COPY);
    EXPECT_EQ(m_engine.calls.front(), "CopyLines 0,0,-1 [1 2]");
    run(ID_EDIT_DELETE);
    EXPECT_EQ(m_engine.calls.front(), "DeleteLines 0,0,-1 [1 2]");
    // Select none with a line tool clears the line focus to -1 in every field and then the line
    // selection, in that order, touching no dots.
    run(ID_EDIT_SELECTNONE);
    EXPECT_EQ(m_engine.calls,
              (std::vector<std::string>{"SetLineFocus -1,-1,-1,-1", "ClearLineSelection"}));
}

// Dots 0 and 1 share style 1 and size 5 but differ in colour and opacity, so the dialog gets kind
// 0 and defaults 0, the unchanged colour marker, the opacity mix entry and the common style and
// size.
TEST_F(PictureViewCommandsTest, CustomiseSelectedKeepsMixedValuesAndTellsAutomaticFromUnchanged) {
    selectDots({0, 1});
    m_engine.dots[0] = {10, 20, 30, 255, 1, 5};
    m_engine.dots[1] = {40, 50, 60, 128, 1, 5};
    CustomizeItemFields seen;
    int newColor = CustomizeColorUnchanged;
    PictureDialogs().customizeItem = [&](QWidget*, CustomizeItemFields& v) {
        seen = v;
        v.color = newColor;
        return true;
    };
    ASSERT_TRUE(update(ID_EDIT_CUSTOMIZESELECTED).enabled);
    run(ID_EDIT_CUSTOMIZESELECTED);
    EXPECT_EQ(seen.kind, 0);
    EXPECT_EQ(seen.defaults, 0);
    EXPECT_EQ(seen.color, CustomizeColorUnchanged);
    EXPECT_EQ(seen.opacity, ID_EDIT_DOTOPACITY_MIX);
    EXPECT_EQ(seen.style, ID_EDIT_DOTSTYLE_CIRCLE);
    EXPECT_EQ(seen.size, ID_EDIT_DOTSIZE_5);
    // Colour unchanged and opacity still mixed: each dot keeps its own.
    EXPECT_EQ(m_engine.dots[0].opacity, 255);
    EXPECT_EQ(m_engine.dots[1].opacity, 128);
    EXPECT_EQ(m_engine.dots[0].r, 10);
    EXPECT_EQ(m_engine.calls.back(), "EndEdit");

    // Automatic, as negative as "unchanged", must reach the dots as automatic.
    newColor = CustomizeColorAutomatic;
    run(ID_EDIT_CUSTOMIZESELECTED);
    EXPECT_EQ(m_engine.dots[0].r, -1);
    EXPECT_EQ(m_engine.dots[1].b, -1);
    run(ID_EDIT_CUSTOMIZESELECTED);
    EXPECT_EQ(seen.color, CustomizeColorAutomatic);

    // A plain colour is 0x00RRGGBB in the dialog, so 0x123456 reaches dot 1 as r 0x12 and b 0x56.
    newColor = 0x123456;
    run(ID_EDIT_CUSTOMIZESELECTED);
    EXPECT_EQ(m_engine.dots[1].r, 0x12);
    EXPECT_EQ(m_engine.dots[1].b, 0x56);

    // Cancel writes nothing, not even the end of an edit.
    PictureDialogs().customizeItem = [](QWidget*, CustomizeItemFields&) { return false; };
    run(ID_EDIT_CUSTOMIZESELECTED);
    EXPECT_TRUE(m_engine.calls.empty());
}

// The dialog gets defaults 1 with scheme 3 shown as the 64-colours entry, colour 0xFF6600, opacity
// 200 as the 224 entry and style 1 as circle. A style returned as mix writes no style; the dark
// scheme is written as 6, colour 0x0000FF as channels 0, 0, 255, and the unchanged size 5 is
// written again.
TEST_F(PictureViewCommandsTest, CustomiseTheMorphsDotDefaults) {
    CustomizeItemFields seen;
    PictureDialogs().customizeItem = [&](QWidget*, CustomizeItemFields& v) {
        seen = v;
        v.scheme = ID_EDIT_DOTSCHEME_DARK;
        v.color = 0x0000FF;
        v.opacity = ID_EDIT_DOTOPACITY_64;
        v.style = ID_EDIT_DOTSTYLE_MIX;
        return true;
    };
    run(ID_MORPH_CUSTOMIZEDOTDEFAULT);
    EXPECT_EQ(seen.kind, 0);
    EXPECT_EQ(seen.defaults, 1);
    EXPECT_EQ(seen.scheme, ID_EDIT_DOTSCHEME_64COLORS);
    EXPECT_EQ(seen.color, 0xFF6600);
    EXPECT_EQ(seen.opacity, ID_EDIT_DOTOPACITY_224);
    EXPECT_EQ(seen.style, ID_EDIT_DOTSTYLE_CIRCLE);
    EXPECT_EQ(seen.size, ID_EDIT_DOTSIZE_5);
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{
                                  "SetMorphDotScheme 0,6", "SetMorphDotColor 0,0,0,255",
                                  "SetMorphDotOpacity 0,64", "SetMorphDotSize 0,5", "EndEdit"}));
}

// Hiding dots while a dot tool is active switches to pan and, after EndEdit, clears hover, focus
// and selection; showing them again writes only the flag and keeps the tool.
TEST_F(PictureViewCommandsTest, HidingDotsWithADotToolSwitchesToPanAndDropsTheFocus) {
    m_host.tool = ID_TOOLS_ADDDOTS;
    EXPECT_TRUE(update(ID_MORPH_DOTSINPICS).checked.value_or(false));
    run(ID_MORPH_DOTSINPICS);
    EXPECT_EQ(m_engine.calls,
              (std::vector<std::string>{"SetMorphDotsInPictures 0,0", "EndEdit",
                                        "SetDotHover -1,-1,-1,-1", "SetDotFocus -1,-1,-1,-1",
                                        "ClearDotSelection"}));
    EXPECT_EQ(m_host.tool, ID_TOOLS_PAN);
    // Showing them again leaves the tool alone.
    m_host.tool = ID_TOOLS_MOVEDOTS;
    run(ID_MORPH_DOTSINPICS);
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"SetMorphDotsInPictures 0,1", "EndEdit"}));
    EXPECT_EQ(m_host.tool, ID_TOOLS_MOVEDOTS);
}

// With no key frames every quick-fade command is disabled; one key frame plus a dot selection
// enables them, and the end preset resets the selected dots' fade graphs with preset 1. Under the
// pan tool there is no dot target, so they are disabled again.
TEST_F(PictureViewCommandsTest, QuickFadeNeedsTimelineKeyFramesAndADotTarget) {
    selectDots({1, 2});
    for (int id : {ID_EDIT_QUICKFADE, ID_EDIT_QUICKFADE_START, ID_EDIT_QUICKFADE_BLEND})
        EXPECT_FALSE(update(id).enabled) << id;
    m_engine.keyFrames = 1;
    EXPECT_TRUE(update(ID_EDIT_QUICKFADE_END).enabled);
    run(ID_EDIT_QUICKFADE_END);
    EXPECT_EQ(m_engine.calls,
              (std::vector<std::string>{"ResetDotsFadeGraph 0 [1 2] preset 1", "EndEdit"}));
    m_host.tool = ID_TOOLS_PAN;
    EXPECT_FALSE(update(ID_EDIT_QUICKFADE_START).enabled);
}

// The morph graph needs a fadeGraph dialog; the morph number comes from the host picture, 2. The
// selected-graph command is enabled only with a dot target and passes the selection, or the
// focused dot under the move tool.
TEST_F(PictureViewCommandsTest, FadeGraphEditorOpensForTheMorphOrTheTargetDots) {
    std::vector<std::string> opened;
    EXPECT_FALSE(update(ID_MORPH_FADEGRAPH).enabled);  // no editor in this table yet
    PictureDialogs().fadeGraph = [&](QWidget*, int morph, std::vector<int> dots) {
        opened.push_back(std::to_string(morph) + " " +
                         List(static_cast<int>(dots.size()), dots.data()));
    };
    m_host.ref = PictureRef{2, 1, -1};
    EXPECT_TRUE(update(ID_MORPH_FADEGRAPH).enabled);
    EXPECT_FALSE(update(ID_EDIT_SELECTEDFADEGRAPH).enabled);
    run(ID_MORPH_FADEGRAPH);
    selectDots({0, 3});
    EXPECT_TRUE(update(ID_EDIT_SELECTEDFADEGRAPH).enabled);
    run(ID_EDIT_SELECTEDFADEGRAPH);
    m_host.tool = ID_TOOLS_MOVEDOTS;
    m_engine.dotFocusAt = m_host.ref;
    m_engine.dotFocus = 1;
    run(ID_EDIT_SELECTEDFADEGRAPH);
    EXPECT_EQ(opened, (std::vector<std::string>{"2 []", "2 [0 3]", "2 [1]"}));
}

// Interpolate is disabled in a picture window and enabled in a key-frame window (side -1 at 2500);
// the engine gets that picture, the dialog's from -1 and to 7500, and the selected dots.
TEST_F(PictureViewCommandsTest, InterpolateInAKeyFrameWithTheDialogsLocations) {
    PictureDialogs().interpolate = [](QWidget*, const PictureRef&, int* from, int* to) {
        *from = -1;
        *to = 7500;
        return true;
    };
    selectDots({2, 3});
    EXPECT_FALSE(update(ID_EDIT_INTERPOLATE).enabled);  // the picture, not a key frame
    m_host.ref = PictureRef{0, -1, 2500};
    selectDots({2, 3});
    EXPECT_TRUE(update(ID_EDIT_INTERPOLATE).enabled);
    run(ID_EDIT_INTERPOLATE);
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{
                                  "InterpolateKeyFrameDots 0,-1,2500,-1,7500 [2 3]", "EndEdit"}));
}

// With morph type 2, clearing side 1 loads no file, zooms this window and fits side 0's window;
// with type 0 only the zoom happens.
TEST_F(PictureViewCommandsTest, ClearingAWarpPictureRefitsTheOtherSidesWindow) {
    m_engine.morphTypes = {2};
    m_host.ref = PictureRef{0, 1, -1};
    EXPECT_TRUE(update(ID_PICTURE_CLEARPICTURE).enabled);
    run(ID_PICTURE_CLEARPICTURE);
    EXPECT_EQ(m_engine.calls, (std::vector<std::string>{"LoadPicture 0,1 none", "EndEdit"}));
    EXPECT_EQ(m_host.log, (std::vector<std::string>{"zoomToWindow", "fit 0,0"}));

    m_engine.morphTypes = {0};
    m_host.log.clear();
    run(ID_PICTURE_CLEARPICTURE);
    EXPECT_EQ(m_host.log, (std::vector<std::string>{"zoomToWindow"}));

    // Not during a drag, not without a picture, never in a key-frame window.
    m_host.drag = true;
    run(ID_PICTURE_CLEARPICTURE);
    run(ID_PICTURE_LOADPICTURE);
    EXPECT_TRUE(m_engine.calls.empty());
    m_host.drag = false;
    m_engine.hasPicture = 0;
    EXPECT_FALSE(update(ID_PICTURE_CLEARPICTURE).enabled);
    m_host.ref = PictureRef{0, -1, 5000};
    EXPECT_FALSE(update(ID_PICTURE_LOADPICTURE).enabled);
    EXPECT_FALSE(update(ID_PICTURE_LAYOUT).enabled);
}

// Zoom offers no menu; move and select tools give the dot or line menu when their kind of target
// is in this window and the picture menu otherwise, and the remaining tools always give the
// picture menu.
TEST_F(PictureViewCommandsTest, ContextMenuByToolAndWhatIsFocused) {
    struct Case {
        int tool;
        bool target;
        int menu;
    };
    const Case cases[] = {
        {ID_TOOLS_ZOOM, true, 0},
        {ID_TOOLS_MOVEDOTS, true, IDR_POPDOT},
        {ID_TOOLS_MOVEDOTS, false, IDR_POPPICTURE},
        {ID_TOOLS_SELECTDOTS, true, IDR_POPDOT},
        {ID_TOOLS_MOVELINES, true, IDR_POPLINE},
        {ID_TOOLS_SELECTLINES, false, IDR_POPPICTURE},
        {ID_TOOLS_ADDDOTS, true, IDR_POPPICTURE},
        {ID_TOOLS_PAN, true, IDR_POPPICTURE},
        {ID_TOOLS_CONNECTDOTS, true, IDR_POPPICTURE},
        {ID_TOOLS_DRAWLINES, true, IDR_POPPICTURE},
    };
    for (const Case& c : cases) {
        m_host.tool = c.tool;
        const PictureRef at = c.target ? m_host.ref : PictureRef{};
        m_engine.dotFocusAt = m_engine.dotSelectionAt = at;
        m_engine.lineFocusAt = m_engine.lineSelectionAt = at;
        m_engine.dotFocus = m_engine.lineFocus = 0;
        m_engine.dotSelection = m_engine.lineSelection = {0};
        EXPECT_EQ(m_commands.chooseContextMenu().menu, c.menu) << c.tool;
    }
}

TEST_F(PictureViewCommandsTest, KeyboardMenuOpensAtTheFocusedDotOrLineMiddle) {
    class PositionEngine : public ItemEngine {
    public:
        int GetDotViewPosition(int, int, int, int dot, float* x, float* y) override {
            *x = dot == 0 ? 10.9f : 31.0f;
            *y = dot == 0 ? 20.2f : 41.0f;
            return 0;
        }
        int GetLineDots(int, int, int* a, int* b) override {
            *a = 0;
            *b = 1;
            return 0;
        }
    } engine;
    ScopedEngineApi scope(engine);
    m_host.tool = ID_TOOLS_MOVEDOTS;
    engine.dotFocusAt = m_host.ref;
    engine.dotFocus = 0;
    EXPECT_EQ(m_commands.chooseContextMenu().keyboardPoint, QPoint(10, 20));
    engine.dotFocusAt = PictureRef{0, 1, -1};
    EXPECT_EQ(m_commands.chooseContextMenu().keyboardPoint, QPoint(0, 0));
    m_host.tool = ID_TOOLS_SELECTLINES;
    engine.lineFocusAt = m_host.ref;
    engine.lineFocus = 0;
    EXPECT_EQ(m_commands.chooseContextMenu().keyboardPoint, QPoint(20, 30));
}

// The first URL's %E9 is one raw byte 0xE9, and the path handed to the host keeps it as that byte;
// plain text and non-file URLs are refused, only the first local file loads, and dropFile returns
// the host's load result.
TEST_F(PictureViewCommandsTest, DropsLoadTheFirstLocalFileIntoThisPicture) {
    QMimeData two;
    // A name that is not UTF-8 comes as it is on the disk.
    two.setUrls({QUrl::fromEncoded("file:///photos/caf%E9%20b.jpg"),
                 QUrl::fromLocalFile(QStringLiteral("/photos/second.png"))});
    QMimeData text;
    text.setText(QStringLiteral("/photos/a.jpg"));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.com/a.jpg"))});

    m_host.ref = PictureRef{1, 1, -1};
    EXPECT_TRUE(m_commands.canAcceptDrop(&two));
    EXPECT_FALSE(m_commands.canAcceptDrop(&text));
    EXPECT_FALSE(m_commands.canAcceptDrop(&remote));
    EXPECT_TRUE(m_commands.dropFile(PictureViewCommands::droppedFile(&two)));
    EXPECT_EQ(m_host.log, (std::vector<std::string>{"load 1,1 /photos/caf\xe9 b.jpg"}));
    m_host.loadResult = false;
    EXPECT_FALSE(m_commands.dropFile("/photos/broken.jpg"));

    // A key-frame window holds no picture of its own.
    m_host.ref = PictureRef{1, -1, 5000};
    EXPECT_FALSE(m_commands.canAcceptDrop(&two));
}
