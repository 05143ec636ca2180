/*
 * Tests for the picture-window rules and for the engine callback bridge as the engine reaches it.
 * The fixture installs the bridge over a fake host and a fake engine facade, and each test calls
 * the slots through `Callbacks()`, the table the engine sees. It then checks what changed: fake
 * windows, the facade's recorded calls, messages shown by scripted boxes, or the shared render
 * progress. Tests of other threads call a slot on a `std::thread`, join it, and then run
 * `QCoreApplication::processEvents` so that whatever was posted to the UI thread runs.
 */
#include "ui/bridge/engine_callback_bridge.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <cstring>
#include <thread>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_result.h"
#include "tests/support/engine_fixture.h"
#include "ui/bridge/bridge_host.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/bridge/picture_window_rules.h"
#include "ui/bridge/render_progress.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services.h"

namespace {

// Records every call the bridge makes on a picture window. `destroyWindow` only sets a flag, so
// the window object outlives its closing and pointers kept by a test stay valid.
struct FakeWindow : PictureWindow {
    explicit FakeWindow(PictureRef r) : ref(r) {}
    PictureRef ref;
    QString caption;
    int repaints = 0;
    int scrollWidth = 0;
    bool destroyed = false;
    bool activated = false;
    bool fitted = false;
    QRect invalidated;

    PictureRef pictureRef() const override { return ref; }
    void setPictureRef(const PictureRef& r) override { ref = r; }
    void setScrollSize(int width, int) override { scrollWidth = width; }
    void repaintNow() override { ++repaints; }
    void invalidatePictureRect(int x, int y, int w, int h) override {
        invalidated = QRect(x, y, w, h);
    }
    void setCaption(const QString& text) override { caption = text; }
    void activate() override { activated = true; }
    void fitToWindow() override { fitted = true; }
    void destroyWindow() override { destroyed = true; }
};

// Owns the fake windows; `pictureWindows` leaves out destroyed ones, so a closed window drops out
// of later selections. `openPictureFrame` records the requested triple and adds a window, and
// `tool` is what the edit-mode slot reads as the current tool command.
struct FakeHost : BridgeHost {
    std::vector<std::unique_ptr<FakeWindow>> windows;
    std::vector<PictureRef> opened;
    int tool = ID_TOOLS_PAN;
    int timelineRefreshes = 0;
    int previewMarks = 0;
    std::vector<std::pair<int, int>> browsed;

    FakeWindow* add(int morph, int side, int location) {
        windows.push_back(std::make_unique<FakeWindow>(PictureRef{morph, side, location}));
        return windows.back().get();
    }
    std::vector<PictureWindow*> pictureWindows() override {
        std::vector<PictureWindow*> list;
        for (auto& w : windows) {
            if (!w->destroyed) list.push_back(w.get());
        }
        return list;
    }
    PictureWindow* openPictureFrame(int morph, int side, int location) override {
        opened.push_back({morph, side, location});
        return add(morph, side, location);
    }
    void refreshTimeline() override { ++timelineRefreshes; }
    void markPreviewChanged() override { ++previewMarks; }
    int currentToolCommand() override { return tool; }
    void browsePicture(int morph, int side) override { browsed.emplace_back(morph, side); }
    void refreshWindowTabs() override {}
    void setFrameUpdatesEnabled(bool) override {}
    QWidget* dialogParent() override { return nullptr; }
};

// Records each message's text and kind and answers every message with `answer`. The default No
// keeps a load-failure prompt from browsing unless a test sets Yes.
struct ScriptedBoxes : MessageBoxes {
    MessageAnswer answer = MessageAnswer::No;
    QStringList shown;
    std::vector<MessageKind> kinds;
    MessageAnswer show(QWidget*, const QString& text, MessageKind kind, MessageButtons) override {
        shown << text;
        kinds.push_back(kind);
        return answer;
    }
};

// The engine with the bridge installed over a fake host and a fake engine facade.
class BridgeTest : public ::testing::Test {
protected:
    // `m_scope` takes `m_engine`, declared before it, so the facade exists when the scope is made.
    // With morph types {0, 0, 1, 0}, morph 2 is the only one of type 1, which the linked-start
    // test relies on.
    BridgeTest() : m_scope(m_engine), m_bridge(&m_host) {
        InstallEngineCallbacks(&m_bridge);
        m_engine.morphTypes = {0, 0, 1, 0};
    }
    // Detaching runs before the members are destroyed, so no trampoline can reach the bridge after
    // it is gone.
    ~BridgeTest() override { DetachEngineCallbacks(); }

    // Declared first, so it is constructed before the facade and bridge and destroyed after them.
    EngineSession m_session;
    FakeEngineApi m_engine;
    ScopedEngineApi m_scope;
    FakeHost m_host;
    EngineCallbackBridge m_bridge;
};

TEST(PictureWindowRules, SelectionByTriple) {
    const std::vector<PictureRef> windows = {
        {0, 0, -1}, {0, 1, -1}, {0, -1, 2500}, {1, 0, 5000}, {1, -1, 7500}};
    struct Case {
        PictureRef request;
        std::vector<size_t> selected;
    };
    // A -1 in the request matches anything. A side window (location -1 or a movie location)
    // matches any requested location, as {1, 0, 1234} shows. A window with side -1 matches only on
    // its own location, so {0, -1, 5000} selects nothing.
    const Case cases[] = {
        {{-1, -1, -1}, {0, 1, 2, 3, 4}},
        {{0, -1, -1}, {0, 1, 2}},
        {{1, 0, -1}, {3}},  // a side window shows the picture or its movie keys
        {{1, 0, 1234}, {3}},
        {{0, -1, 2500}, {2}},  // a key-frame window matches on all three
        {{0, -1, 5000}, {}},
        {{2, 0, -1}, {}},
    };
    // The streamed triple names the failing case.
    for (const Case& c : cases) {
        EXPECT_EQ(SelectPictureWindows(windows, c.request), c.selected)
            << c.request.morph << "," << c.request.side << "," << c.request.location;
    }
}

// Only morph 2 is type 1. Asking for morph 2's start (side 0) with the flag set returns window 0,
// morph 1's end; without the flag nothing matches. Morph 1 is type 0, so the flag changes nothing
// for it.
TEST(PictureWindowRules, LinkedMorphStartsFromThePreviousEndPicture) {
    const std::vector<PictureRef> windows = {{1, 1, -1}, {2, 1, -1}};
    auto types = [](int morph) { return morph == 2 ? 1 : 0; };
    EXPECT_EQ(FindPictureWindow(windows, {2, 0, -1}, true, types), 0);
    EXPECT_EQ(FindPictureWindow(windows, {2, 0, -1}, false, types), -1);
    EXPECT_EQ(FindPictureWindow(windows, {1, 0, -1}, true, types), -1);
}

// Both ends of the range are moved: 3 becomes 2 and 7 becomes 6, while 1 and 8, outside 3..7, keep
// their numbers.
TEST(PictureWindowRules, RenumberMovesOnlyTheRange) {
    std::vector<PictureRef> windows = {{1, 0, -1}, {3, 0, -1}, {7, 1, -1}, {8, 0, -1}};
    RenumberPictureRefs(windows, 3, 7, -1);
    EXPECT_EQ(windows[0].morph, 1);
    EXPECT_EQ(windows[1].morph, 2);
    EXPECT_EQ(windows[2].morph, 6);
    EXPECT_EQ(windows[3].morph, 8);
}

// The facade's view width becomes each window's scroll width, and each window repaints once.
TEST_F(BridgeTest, RefreshAllPictureViewsResizesAndRepaintsEveryWindow) {
    FakeWindow* a = m_host.add(0, 0, -1);
    FakeWindow* b = m_host.add(1, -1, 5000);
    m_engine.viewWidth = 444;
    Callbacks().RefreshViews(ToInt(ViewRefreshKind::PictureViews), -1, -1, -1);
    EXPECT_EQ(a->scrollWidth, 444);
    EXPECT_EQ(b->repaints, 1);
    Callbacks().RefreshViews(ToInt(ViewRefreshKind::Timeline), -1, -1, -1);
    Callbacks().RefreshViews(ToInt(ViewRefreshKind::Preview), -1, -1, -1);
    // Kind 9 is none of the named kinds; the counts below show it refreshes neither the timeline
    // nor the preview.
    Callbacks().RefreshViews(9, -1, -1, -1);
    EXPECT_EQ(m_host.timelineRefreshes, 1);
    EXPECT_EQ(m_host.previewMarks, 1);
}

// Morph 2 is type 1 in the fixture, so showing its start activates morph 1's end window and opens
// nothing.
TEST_F(BridgeTest, ShowPictureWindowOfALinkedStartActivatesThePreviousEndWindow) {
    FakeWindow* end = m_host.add(1, 1, -1);
    Callbacks().ShowPictureWindow(2, 0, -1, 0);
    EXPECT_TRUE(end->activated);
    EXPECT_TRUE(m_host.opened.empty());
    // Morph 3 has no window, so one is opened, and it is fitted even though the fit argument is 0.
    Callbacks().ShowPictureWindow(3, 1, -1, 0);
    ASSERT_EQ(m_host.opened.size(), 1u);
    EXPECT_TRUE(m_host.windows.back()->fitted);  // a new window always fits
}

// The fake facade records its calls as text, so the test can check both the movie frame set and
// the focus set last.
TEST_F(BridgeTest, ShowPictureWindowOnAMovieKeyMovesTheMovieAndFocus) {
    FakeWindow* window = m_host.add(0, 0, -1);
    Callbacks().ShowPictureWindow(0, 0, 2500, 0);
    EXPECT_EQ(window->ref.location, 2500);
    EXPECT_NE(std::find(m_engine.calls.begin(), m_engine.calls.end(), "SetInputMovieFrame 0,0,25"),
              m_engine.calls.end());
    EXPECT_EQ(m_engine.calls.back(), "SetFocusPicture 0,0,2500");
    // Location -1 leaves it on its key frame.
    Callbacks().ShowPictureWindow(0, 0, -1, 0);
    EXPECT_EQ(window->ref.location, 2500);
}

// With `nearestMovieKey` at -1 no key remains, so the movie window returns to location -1 and
// stays open instead of closing.
TEST_F(BridgeTest, ClosingAMovieKeyMovesTheWindowToTheNearestRemainingOne) {
    FakeWindow* movie = m_host.add(0, 0, 5000);
    FakeWindow* key = m_host.add(0, -1, 2500);
    FakeWindow* other = m_host.add(1, 0, -1);
    m_engine.nearestMovieKey = -1;
    Callbacks().ClosePictureWindows(0, 0, 5000);
    EXPECT_FALSE(movie->destroyed);
    EXPECT_EQ(movie->ref.location, -1);
    EXPECT_EQ(m_engine.calls.back(), "SetFocusPicture 0,0,-1");
    // A key-frame window has nothing to fall back to and is destroyed.
    Callbacks().ClosePictureWindows(0, -1, 2500);
    EXPECT_TRUE(key->destroyed);
    // The full wildcard closes every window still listed.
    Callbacks().ClosePictureWindows(-1, -1, -1);
    EXPECT_TRUE(movie->destroyed);
    EXPECT_TRUE(other->destroyed);
}

// Titles are keyed "morph,side,location"; only `a`'s triple has one.
TEST_F(BridgeTest, TitlesRenumberingAndEditMode) {
    FakeWindow* a = m_host.add(3, 0, -1);
    FakeWindow* b = m_host.add(8, 1, -1);
    m_engine.pictureTitles["3,0,-1"] = "Morph 4 - photo.png";
    Callbacks().UpdatePictureTitles(-1, -1, -1);
    EXPECT_EQ(a->caption, QStringLiteral("Morph 4 - photo.png"));
    EXPECT_TRUE(b->caption.isEmpty());  // no title: the caption stays
    // Morphs 3..7 shift by -1: `a` goes from 3 to 2, and `b` at 8 is outside the range.
    Callbacks().RenumberPictureWindows(3, 7, -1);
    EXPECT_EQ(a->ref.morph, 2);
    EXPECT_EQ(b->ref.morph, 8);

    const std::pair<int, int> tools[] = {
        {ID_TOOLS_PAN, 0},         {ID_TOOLS_ZOOM, 0},       {ID_TOOLS_MOVEDOTS, 1},
        {ID_TOOLS_ADDDOTS, 1},     {ID_TOOLS_SELECTDOTS, 2}, {ID_TOOLS_MOVELINES, 3},
        {ID_TOOLS_CONNECTDOTS, 3}, {ID_TOOLS_DRAWLINES, 3},  {ID_TOOLS_SELECTLINES, 4}};
    // Each tool command is set as the host's current tool, and the slot's mode is checked, with
    // the tool printed on failure.
    for (auto [tool, mode] : tools) {
        m_host.tool = tool;
        EXPECT_EQ(Callbacks().QueryEditMode(), mode) << tool;
    }
}

TEST_F(BridgeTest, PictureLoadFailurePromptWordsTheReasonAndBrowsesOnYes) {
    ScriptedBoxes boxes;
    // The scripted boxes replace the message service for this test's scope.
    ScopedUiServices ui(&boxes, nullptr, nullptr);
    // Each message is the first filename text, the path, the separator, then either "Reason: "
    // with a non-empty reason or a text chosen by the code, and last the prompt.
    m_engine.texts = {{"ERR_PICTURE_LOADFAIL_FILENAME1", "Failed: "},
                      {"ERR_PICTURE_LOADFAIL_FILENAME2", "\n\n"},
                      {"ERR_PICTURE_LOADFAIL_REASON", "Reason: "},
                      {"ERR_FILE_OPENFAIL", "Unable to open."},
                      {"ERR_PICTURE_LOADFAIL_GENERIC", "Not a picture."},
                      {"ERR_PICTURE_LOADFAIL_PROMPT", "\n\nLocate?"}};
    // A reason is given, so the code's text is not used.
    Callbacks().ReportPictureLoadFailure(1, 0, 6, "/p/a.png", "bad header");
    Callbacks().ReportPictureLoadFailure(1, 0, 101, "/p/b.png", "");
    // Only a Yes answer browses, so only the third report's morph and side are recorded.
    boxes.answer = MessageAnswer::Yes;
    Callbacks().ReportPictureLoadFailure(2, 1, 5, "/p/c.png", "");
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(boxes.shown[0], QStringLiteral("Failed: /p/a.png\n\nReason: bad header\n\nLocate?"));
    EXPECT_EQ(boxes.shown[1], QStringLiteral("Failed: /p/b.png\n\nUnable to open.\n\nLocate?"));
    EXPECT_EQ(boxes.shown[2], QStringLiteral("Failed: /p/c.png\n\nNot a picture.\n\nLocate?"));
    EXPECT_EQ(m_host.browsed, (std::vector<std::pair<int, int>>{{2, 1}}));

    // A picture that loaded only in part is kept: a warning naming it, nothing asked.
    m_engine.texts["WARN_PICTURE_DAMAGED1"] = "Damaged: ";
    m_engine.texts["WARN_PICTURE_DAMAGED2"] = "\n\n";
    // Code 0 with a reason counts as a picture loaded in part: a warning kind, no prompt, and no
    // browse.
    Callbacks().ReportPictureLoadFailure(0, 1, 0, "/p/cut.jpg", "Premature end of JPEG file");
    ASSERT_EQ(boxes.shown.size(), 4);
    EXPECT_EQ(boxes.shown[3],
              QStringLiteral("Damaged: /p/cut.jpg\n\nReason: Premature end of JPEG file"));
    EXPECT_EQ(boxes.kinds.back(), MessageKind::Warning);
    EXPECT_EQ(m_host.browsed.size(), 1u);

    // A file that could not be read keeps its place, and the message says so.
    m_engine.texts["ERR_FILE_READFAIL"] = "Unable to read.";
    m_engine.texts["ERR_PICTURE_LOADFAIL_KEPT"] = "\n\nKept.";
    // Unloaded pictures are keyed "morph,side"; marking 3,1 adds the kept text before the prompt.
    m_engine.unloadedPictures["3,1"] = "d.png";
    Callbacks().ReportPictureLoadFailure(3, 1, 102, "/p/d.png", "");
    ASSERT_EQ(boxes.shown.size(), 5);
    EXPECT_EQ(boxes.shown[4],
              QStringLiteral("Failed: /p/d.png\n\nUnable to read.\n\nKept.\n\nLocate?"));
}

// Within one load a damaged file is warned of once, however many sides use it, and not at all
// when it was warned of before the load; a file that cannot be loaded is still asked about.
TEST_F(BridgeTest, ALoadWarnsOnceOfEachDamagedFile) {
    ScriptedBoxes boxes;
    ScopedUiServices ui(&boxes, nullptr, nullptr);
    m_engine.texts = {{"WARN_PICTURE_DAMAGED1", "Damaged: "},
                      {"ERR_PICTURE_LOADFAIL_FILENAME1", "Failed: "}};
    // Every report in this test carries the same reason, so only code and path vary.
    const auto report = [](int morph, int side, int code, const char* path) {
        Callbacks().ReportPictureLoadFailure(morph, side, code, path, "cut short");
    };
    {
        // The expected count of four shows paths are compared in normalized form. "/p/./cut.jpg"
        // counts as "/p/cut.jpg", and "/p/told//before.jpg" as the path reported later, so that
        // file is never warned of.
        const PictureWarningScope scope(QStringList{QStringLiteral("/p/told//before.jpg")});
        report(0, 0, EngineResult::Ok, "/p/cut.jpg");
        report(0, 1, EngineResult::Ok, "/p/./cut.jpg");
        report(1, 1, EngineResult::Ok, "/p/told/before.jpg");
        report(1, 0, EngineResult::Ok, "/p/other.jpg");
        // Open failures are asked about each time, so both sides of morph 2 get a message.
        report(2, 0, EngineResult::FileOpenFailed, "/p/gone.jpg");
        report(2, 1, EngineResult::FileOpenFailed, "/p/gone.jpg");
    }
    ASSERT_EQ(boxes.shown.size(), 4) << boxes.shown.join('|').toStdString();
    EXPECT_TRUE(boxes.shown[0].startsWith(QStringLiteral("Damaged: /p/cut.jpg")));
    EXPECT_TRUE(boxes.shown[1].startsWith(QStringLiteral("Damaged: /p/other.jpg")));
    EXPECT_TRUE(boxes.shown[2].startsWith(QStringLiteral("Failed: /p/gone.jpg")));
    EXPECT_TRUE(boxes.shown[3].startsWith(QStringLiteral("Failed: /p/gone.jpg")));
    // The next load warns afresh.
    report(0, 0, EngineResult::Ok, "/p/cut.jpg");
    EXPECT_EQ(boxes.shown.size(), 5);
}

// Pictures refused for lack of memory while a layout opens are told in one message once the
// load has ended, naming the files (twelve, then how many more); nobody is asked to locate them.
TEST_F(BridgeTest, PicturesRefusedForMemoryAreToldInOneMessage) {
    ScriptedBoxes boxes;
    boxes.answer = MessageAnswer::Yes;
    ScopedUiServices ui(&boxes, nullptr, nullptr);
    m_engine.texts = {{"ERR_PICTURES_NOMEM1", "No room for:\n"},
                      {"ERR_PICTURES_NOMEM_MORE", "\nand %1 more"},
                      {"ERR_PICTURES_NOMEM2", "\nSaved without them."}};
    QStringList listed;
    // Fourteen refusals over morphs 0..6 and both sides; the first twelve paths are listed by
    // name, and the last two are counted as "2 more".
    for (int i = 0; i < 14; ++i) {
        const std::string path = "/p/" + std::to_string(i) + ".jpg";
        Callbacks().ReportPictureLoadFailure(i / 2, i % 2, 1, path.c_str(), "no room");
        if (i < 12) listed << QString::fromStdString(path);
    }
    // Refusals are told only after the event loop runs, in a single message.
    EXPECT_TRUE(boxes.shown.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0],
              "No room for:\n" + listed.join('\n') + "\nand 2 more\nSaved without them.");
    // No browse happens, though every answer is Yes.
    EXPECT_TRUE(m_host.browsed.empty());
    // A later load's refusals have a message of their own.
    Callbacks().ReportPictureLoadFailure(0, 0, 1, "/p/again.jpg", "no room");
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[1], QStringLiteral("No room for:\n/p/again.jpg\nSaved without them."));
}

TEST_F(BridgeTest, ClipboardTwoCallProtocol) {
    const std::string text = "dots";
    // Without clipboard text and without a buffer, the answer is 0.
    EXPECT_EQ(ClipboardTextTwoCall(nullptr, nullptr), 0);
    // "dots" has 4 characters, so the needed size is 5.
    EXPECT_EQ(ClipboardTextTwoCall(&text, nullptr), 5);
    // The pre-filled length 4 equals the text's, so the text is copied.
    char buffer[16] = "xxxx";
    EXPECT_EQ(ClipboardTextTwoCall(&text, buffer), 5);
    EXPECT_STREQ(buffer, "dots");
    // Length 3 differs from 4, so the buffer is emptied while the size is still answered.
    char changed[16] = "xxx";  // the clipboard changed between the two calls
    EXPECT_EQ(ClipboardTextTwoCall(&text, changed), 5);
    EXPECT_STREQ(changed, "");

    // The write slot puts its text on the application clipboard and answers 1.
    EXPECT_EQ(Callbacks().WriteClipboardText("<dots/>"), 1);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<dots/>"));
    // "<dots/>" has 7 characters, so the size is 8.
    const int size = Callbacks().ReadClipboardText(nullptr);
    ASSERT_EQ(size, 8);
    // Seven characters of pre-fill give the length the two-call rule needs for the copy to happen.
    std::string filled(size_t(size - 1), 'x');
    EXPECT_EQ(Callbacks().ReadClipboardText(filled.data()), 8);
    EXPECT_EQ(filled, "<dots/>");
}

// Slots called on a worker never touch windows. The view refresh is posted, and the edit mode and
// clipboard size answer 0 at once.
TEST_F(BridgeTest, WorkerThreadSlotsPostInsteadOfTouchingWindows) {
    FakeWindow* window = m_host.add(0, 0, -1);
    int mode = -1;
    int clipboard = -1;
    std::thread worker([&] {
        Callbacks().RefreshViews(ToInt(ViewRefreshKind::PictureViews), -1, -1, -1);
        Callbacks().UpdatePictureTitles(-1, -1, -1);
        mode = Callbacks().QueryEditMode();
        clipboard = Callbacks().ReadClipboardText(nullptr);
    });
    worker.join();
    // Nothing ran on the worker; the repaint happens only once the posted refresh is processed.
    EXPECT_EQ(window->repaints, 0);  // nothing ran on the worker
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(clipboard, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->repaints, 1);
}

TEST_F(BridgeTest, ProgressIsStoredForTheDialogAndCancelAnswersZero) {
    // The progress store is shared, so it is reset at both ends of the test and nothing carries
    // between tests.
    RenderProgress().reset();
    QObject dialog;
    int notices = 0;
    RenderProgress().setListener(&dialog, [&] { ++notices; });
    int answer = -1;
    // Before a cancel, the report answers 1 even from a worker.
    std::thread worker([&] { answer = Callbacks().ReportProgress(2500, "Frame 3"); });
    worker.join();
    EXPECT_EQ(answer, 1);
    // The listener's notice is posted to the dialog's thread and runs only when events are
    // processed.
    EXPECT_EQ(notices, 0);  // posted, not called on the worker
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(RenderProgress().read().value, 2500);
    EXPECT_EQ(RenderProgress().read().text, "Frame 3");
    // After a cancel, every report answers 0.
    RenderProgress().cancel();
    EXPECT_EQ(Callbacks().ReportProgress(2600, "Frame 4"), 0);
    RenderProgress().setListener(nullptr, nullptr);
    RenderProgress().reset();
}

// The question a render asks before each file takes its name carries no text: what the dialog
// shows stays, no notice is sent, and a cancel is answered as for any report.
TEST_F(BridgeTest, AReportWithoutTextChangesNothingShown) {
    RenderProgress().reset();
    QObject dialog;
    int notices = 0;
    RenderProgress().setListener(&dialog, [&] { ++notices; });
    EXPECT_EQ(Callbacks().ReportProgress(2500, "Putting files in place: 2/8"), 1);
    // A report with no text keeps the stored value and text (2500, not `ProgressRange`) and sends
    // no second notice, yet still answers 1.
    EXPECT_EQ(Callbacks().ReportProgress(ProgressRange, nullptr), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(RenderProgress().read().value, 2500);
    EXPECT_EQ(RenderProgress().read().text, "Putting files in place: 2/8");
    RenderProgress().cancel();
    // The cancel is still answered, even for a report without text.
    EXPECT_EQ(Callbacks().ReportProgress(ProgressRange, nullptr), 0);
    RenderProgress().setListener(nullptr, nullptr);
    RenderProgress().reset();
}

TEST_F(BridgeTest, HttpSlotsAnswerNoConnectionUntilATransportIsSet) {
    char buffer[8];
    int length = 8;
    // With no transport, the status is 0 and the length is set to 0.
    EXPECT_EQ(Callbacks().HttpGet("http://example.org/", buffer, &length), 0);
    EXPECT_EQ(length, 0);
    length = 8;
    EXPECT_EQ(Callbacks().HttpPostRelated("http://example.org/", nullptr, nullptr, nullptr, nullptr,
                                          nullptr, buffer, &length),
              0);
    EXPECT_EQ(length, 0);
    // Only the GET function is given; the lambda writes two bytes and answers status 200, which
    // the slot passes through with its length.
    m_bridge.setHttpFunctions(
        [](const char*, char* out, int* size) {
            std::memcpy(out, "ok", 2);
            *size = 2;
            return 200;
        },
        nullptr, nullptr);
    length = 8;
    EXPECT_EQ(Callbacks().HttpGet("http://example.org/", buffer, &length), 200);
    EXPECT_EQ(length, 2);
}

TEST_F(BridgeTest, AllSlotsRegisteredAndDetachedSlotsAnswerFailure) {
    const EngineCallbacks& table = Callbacks();
    // Each of the 28 slots is cast to a pointer, and the static_assert keeps the list at that
    // count.
    const void* const entries[] = {(void*)table.RefreshViews,
                                   (void*)table.InvalidatePictureRect,
                                   (void*)table.QueryEditMode,
                                   (void*)table.ShowPictureWindow,
                                   (void*)table.ClosePictureWindows,
                                   (void*)table.UpdatePictureTitles,
                                   (void*)table.RenumberPictureWindows,
                                   (void*)table.IsMovieFile,
                                   (void*)table.OpenMovie,
                                   (void*)table.CloseMovie,
                                   (void*)table.QueryMovieInfo,
                                   (void*)table.ReadMovieFrame,
                                   (void*)table.ReportPictureLoadFailure,
                                   (void*)table.ReadClipboardText,
                                   (void*)table.WriteClipboardText,
                                   (void*)table.ReportProgress,
                                   (void*)table.EnterLock,
                                   (void*)table.LeaveLock,
                                   (void*)table.OpenMovieWriter,
                                   (void*)table.FinishMovieWriter,
                                   (void*)table.AbortMovieWriter,
                                   (void*)table.DeleteMovieWriter,
                                   (void*)table.WriteMovieFrame,
                                   (void*)table.RepeatMovieFrames,
                                   (void*)table.BuildMovieEmbedHtml,
                                   (void*)table.HttpGet,
                                   (void*)table.HttpPostForm,
                                   (void*)table.HttpPostRelated};
    static_assert(sizeof entries / sizeof entries[0] == 28);
    for (const void* slot : entries) EXPECT_NE(slot, nullptr);

    // Once detached, each slot answers its failure value: 0, null, or the writer's failure code.
    DetachEngineCallbacks();
    EXPECT_EQ(table.QueryEditMode(), 0);
    EXPECT_EQ(table.ReadClipboardText(nullptr), 0);
    EXPECT_EQ(table.OpenMovie("/nonexistent.avi"), nullptr);
    MovieWriterHandle writer = nullptr;
    int canRepeat = 0;
    EXPECT_EQ(table.OpenMovieWriter(1, -1, "/tmp/x.avi", "none", 1, 8, 8, 0, 0, 15.f, &canRepeat,
                                    &writer),
              7);
    // The lock still works without a bridge, and re-enters.
    table.EnterLock(0);
    table.EnterLock(0);
    table.LeaveLock(0);
    table.LeaveLock(0);
}

}  // namespace
