/*
 * Exercises the undo manager through its global functions, mostly with LogCommand, whose Undo and
 * Redo append lines to g_log so each test can check which commands ran and in what order. Tests
 * cover the history cap and merging into the newest step and into open groups. They also cover
 * nesting and closing groups, the index-based counts of PerformUndo and PerformRedo, and the
 * two-call text size protocol. The rest check the changed-morph range, the host refresh order of
 * EndEdit, and commands that call the engine while they run. Each test starts from the EngineTest
 * fixture with the built-in language loaded and an empty log.
 */
#include "engine/undo/undo_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "engine/undo/undo_commands.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

namespace {

// Shared by every LogCommand: each Undo or Redo appends one line such as "undo a+b", and SetUp
// empties it before each test.
std::vector<std::string> g_log;

// A command that records its runs; merges with another of its kind when both share a key.
class LogCommand : public UndoCommand {
public:
    // The type picks the step's text; a key below zero, the default, turns merging off in both
    // CanMerge and GetMergeKey.
    LogCommand(int type, std::string name, int key = -1)
        : UndoCommand(type), m_name(std::move(name)), m_key(key) {}
    // The type code is not compared here; OnlyTheNewestStepTakesAMerge expects a command of
    // another type with the same key to stay a separate step, and the type is part of the key
    // GetMergeKey gives.
    bool CanMerge(const UndoCommand& newer) const override {
        const auto* other = dynamic_cast<const LogCommand*>(&newer);
        return other != nullptr && m_key >= 0 && other->m_key == m_key;
    }
    void Merge(const UndoCommand& newer) override {
        // Joins names with "+", so after "b" merges into "a" undo logs "undo a+b".
        m_name += "+" + static_cast<const LogCommand&>(newer).m_name;
    }
    bool GetMergeKey(UndoMergeKey& key) const override {
        key = {&typeid(*this), type, {m_key, 0, 0, 0}};
        // Returning false for a negative key keeps keyless commands out of any merge lookup.
        return m_key >= 0;
    }
    void Undo() override { g_log.push_back("undo " + m_name); }
    void Redo() override { g_log.push_back("redo " + m_name); }

private:
    std::string m_name;
    int m_key;
};

std::unique_ptr<UndoCommand> Log(const std::string& name, int type = 700, int key = -1) {
    return std::make_unique<LogCommand>(type, name, key);
}

std::string UndoText(int n) {
    int size = 0;
    if (GetUndoText(n, nullptr, &size) != BufferTooSmall) return "<none>";
    std::string text(size, '\0');
    GetUndoText(n, text.data(), &size);
    text.resize(size - 1);
    return text;
}

class UndoManagerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The expected undo texts come from the language table, so the built-in texts must be
        // loaded first.
        LoadLanguageText(BuiltInLanguageText());
        g_log.clear();
    }
};

TEST_F(UndoManagerTest, HistoryKeepsTheNewest500Steps) {
    PushUndo(Log("first", UndoDotsAdd));
    PushUndo(Log("second", UndoLinesAdd));
    // Indices 2 to 500 add 499 steps, 501 in all, so the oldest, "first", no longer fits and is
    // dropped.
    for (int i = 2; i < 501; ++i) PushUndoStep(Log("step"));
    EXPECT_EQ(GetUndoCount(), MaxUndoSteps);
    // Index 0 is the newest step and MaxUndoSteps - 1 the oldest kept, now "second"; 700, the
    // default type of Log, has the text " Change Fade Graph".
    EXPECT_EQ(UndoText(MaxUndoSteps - 1), " Add Line");
    EXPECT_EQ(UndoText(0), " Change Fade Graph");
}

TEST_F(UndoManagerTest, OnlyTheNewestStepTakesAMerge) {
    PushUndo(Log("a", 700, 1));
    PushUndo(Log("b", 700, 1));
    EXPECT_EQ(GetUndoCount(), 1);
    PushUndo(Log("c", 505, 1));  // another type in between
    // d matches a+b, but a+b is no longer the newest step, so d stands alone and there are three
    // steps.
    PushUndo(Log("d", 700, 1));
    EXPECT_EQ(GetUndoCount(), 3);
    // An index of -1 undoes every step, newest first.
    PerformUndo(-1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"undo d", "undo c", "undo a+b"}));
}

TEST_F(UndoManagerTest, GroupMergesIntoItsOldestMatchingCommand) {
    BeginUndoGroup(UndoDotsMove);
    BeginUndoGroup(UndoDotsMove);  // the same group goes on
    // dot1 and dot2 have different keys and stay apart; dot1again still finds dot1 inside the open
    // group although dot2 came after it, so the group keeps two entries and the history one step.
    PushUndo(Log("dot1", 502, 1));
    PushUndo(Log("dot2", 502, 2));
    PushUndo(Log("dot1again", 502, 1));
    EXPECT_EQ(GetUndoCount(), 1);
    auto& group = static_cast<UndoGroup&>(*UndoManager().undoList.back());
    EXPECT_EQ(group.undoList.size(), 2u);
    EndEdit();
    PushUndo(Log("later", 502, 1));  // nothing merges into a closed group
    EXPECT_EQ(GetUndoCount(), 2);
}

TEST_F(UndoManagerTest, GroupFindsItsMergeTargetAfterTheListChanged) {
    UndoGroup group(UndoDotsMove);
    group.Append(Log("a", 502, 1));
    group.Append(Log("x"));  // never merges
    group.Append(Log("b", 502, 2));
    group.Append(Log("c", 700, 1));  // another type, the same key
    // A full undo and redo of the group must leave its merge lookup working: a2 then merges into
    // a, and the count stays 4.
    group.UndoTo(-1);
    group.RedoTo(-1);
    group.Append(Log("a2", 502, 1));
    ASSERT_EQ(group.undoList.size(), 4u);
    // Changed from outside: the oldest entry is gone, so "a3" is a command of its own.
    group.undoList.erase(group.undoList.begin());
    // b2 merges into b; a3 finds no 502 entry with key 1 and is appended; c2 merges into c, since
    // type 700 keeps it apart from a3. The list ends as x, b+b2, c+c2, a3.
    group.Append(Log("b2", 502, 2));
    group.Append(Log("a3", 502, 1));
    group.Append(Log("c2", 700, 1));
    ASSERT_EQ(group.undoList.size(), 4u);
    g_log.clear();
    group.Undo();
    EXPECT_EQ(g_log, (std::vector<std::string>{"undo a3", "undo c+c2", "undo b+b2", "undo x"}));
}

TEST_F(UndoManagerTest, AnotherGroupTypeNestsAnEmptyGroupAndAStepClosesTheGroup) {
    BeginUndoGroup(UndoDotsDelete);
    PushUndo(Log("1"));
    // A group of another type opened inside a group becomes an empty nested entry and the open
    // type, yet "2" lands in the outer list after it: entries 1, empty group, 2.
    BeginUndoGroup(UndoLinesDelete);
    EXPECT_EQ(OpenUndoGroupType(), UndoLinesDelete);
    PushUndo(Log("2"));
    ASSERT_EQ(GetUndoCount(), 1);
    auto& outer = static_cast<UndoGroup&>(*UndoManager().undoList.back());
    ASSERT_EQ(outer.undoList.size(), 3u);
    EXPECT_EQ(outer.undoList[1]->type, UndoLinesDelete);
    EXPECT_TRUE(static_cast<UndoGroup&>(*outer.undoList[1]).undoList.empty());
    // A step push closes the open group and is its own step; "3" then makes a third step.
    PushUndoStep(Log("step"));
    EXPECT_EQ(OpenUndoGroupType(), 0);
    PushUndo(Log("3"));
    EXPECT_EQ(GetUndoCount(), 3);
}

TEST_F(UndoManagerTest, GroupUndoesNewestFirstAndRedoesOldestFirstRepeatedly) {
    BeginUndoGroup(UndoDotsDelete);
    PushUndo(Log("1"));
    PushUndo(Log("2"));
    PushUndo(Log("3"));
    EndEdit();
    // Two rounds check that undo and redo leave the group's entries in place for the next run.
    for (int round = 0; round < 2; ++round) {
        g_log.clear();
        PerformUndo(0);
        PerformRedo(0);
        EXPECT_EQ(g_log, (std::vector<std::string>{"undo 3", "undo 2", "undo 1", "redo 1", "redo 2",
                                                   "redo 3"}));
    }
    EXPECT_EQ(static_cast<UndoGroup&>(*UndoManager().undoList.back()).undoList.size(), 3u);
}

TEST_F(UndoManagerTest, OutOfRangeCountsUndoEverything) {
    // The argument is an index: 0 undoes one step and n undoes n + 1, so -1, 3 and 100 all reach
    // past the three steps and undo everything.
    for (int n : {-1, 3, 100}) {
        ClearUndo();
        for (int i = 0; i < 3; ++i) PushUndoStep(Log("x"));
        PerformUndo(n);
        EXPECT_EQ(GetUndoCount(), 0) << n;
        EXPECT_EQ(GetRedoCount(), 3) << n;
    }
    // Index 1 redoes two of the three steps.
    PerformRedo(1);
    EXPECT_EQ(GetUndoCount(), 2);
}

TEST_F(UndoManagerTest, AnyPushEmptiesTheRedoList) {
    PushUndo(Log("a", 700, 1));
    PushUndo(Log("b", 600, 1));
    PerformUndo(0);
    ASSERT_EQ(GetRedoCount(), 1);
    PushUndo(Log("c", 700, 1));  // merges into "a"
    EXPECT_EQ(GetUndoCount(), 1);
    // Even a push that only merges clears the redo list, so b is gone.
    EXPECT_EQ(GetRedoCount(), 0);
}

TEST_F(UndoManagerTest, TextsFollowTheSizeProtocolAndRetagging) {
    int size = 0;
    EXPECT_EQ(GetUndoText(0, nullptr, &size), BadIndex);
    PushUndo(Log("a", UndoDotsDelete));
    size = 0;
    EXPECT_EQ(GetUndoText(0, nullptr, &size), BufferTooSmall);
    // The size counts the terminating zero.
    EXPECT_EQ(size, static_cast<int>(std::string(" Delete Dot(s)").size()) + 1);
    std::string buffer(size, '?');
    EXPECT_EQ(GetUndoText(0, buffer.data(), &size), Ok);
    EXPECT_STREQ(buffer.c_str(), " Delete Dot(s)");
    size = 77;
    // On a bad index the size stays as the caller set it.
    EXPECT_EQ(GetUndoText(1, buffer.data(), &size), BadIndex);
    EXPECT_EQ(GetUndoText(-1, buffer.data(), &size), BadIndex);
    EXPECT_EQ(size, 77);
    // Retagging changes the newest step's type code, and its text follows the new code.
    RetagLastUndo(UndoDotsCut);
    EXPECT_EQ(UndoText(0), " Cut Dot(s)");
    RetagLastUndo(UndoDotSelection);  // a code without a key has the empty text
    EXPECT_EQ(UndoText(0), "");
    PerformUndo(0);
    size = 0;
    EXPECT_EQ(GetRedoText(0, nullptr, &size), BufferTooSmall);
    // The redone step carries the code with the empty text, so only the terminator is counted.
    EXPECT_EQ(size, 1);
    // UndoTypeText reads a type code's text without any step; size still holds 1, too small for
    // the warp text.
    EXPECT_EQ(UndoTypeText(UndoAddWarp, nullptr, &size), BufferTooSmall);
    std::string warp(size, '\0');
    EXPECT_EQ(UndoTypeText(UndoAddWarp, warp.data(), &size), Ok);
    EXPECT_STREQ(warp.c_str(), (" Add " + GetLanguageText("_MORPH_WARP")).c_str());
}

TEST_F(UndoManagerTest, ChangedRangeWidens) {
    WidenChangedMorphRange(5, 7);
    EXPECT_EQ(Engine().ChangedMorphRange.first, 5);
    // The range only grows: 5..7 widened by 2..3 becomes 2..7.
    WidenChangedMorphRange(2, 3);
    EXPECT_EQ(Engine().ChangedMorphRange.first, 2);
    EXPECT_EQ(Engine().ChangedMorphRange.last, 7);
}

TEST_F(UndoManagerTest, EndEditRefreshesChangedMorphsThenPreviewThenTimeline) {
    RecordingCallbacks host;
    BeginUndoGroup(UndoDotsMove);
    WidenChangedMorphRange(2, 3);
    WidenChangedMorphRange(1, 1);
    EndEdit();
    // After widening to 1..3, EndEdit sends one refresh per changed morph from first to last, then
    // the two fixed calls, then closes the group and empties the range.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"RefreshViews(1,1,-1,-1)", "RefreshViews(1,2,-1,-1)",
                                        "RefreshViews(1,3,-1,-1)", "RefreshViews(3,0,0,0)",
                                        "RefreshViews(2,0,0,0)"}));
    EXPECT_EQ(OpenUndoGroupType(), 0);
    EXPECT_EQ(Engine().ChangedMorphRange.first, -1);
    host.Clear();
    // With the range emptied, a second EndEdit sends only the two fixed calls.
    EndEdit();
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"RefreshViews(3,0,0,0)", "RefreshViews(2,0,0,0)"}));
}

TEST_F(UndoManagerTest, EndEditClosesTheGroupBeforeCallingTheHost) {
    // Static, so the lambda can use it without capturing anything.
    static int groupSeen = -1;
    SetRefreshViewsCallback([](int, int, int, int) {
        groupSeen = OpenUndoGroupType();
        return 0;
    });
    BeginUndoGroup(UndoDotsMove);
    EndEdit();
    EXPECT_EQ(groupSeen, 0);
    // With no host callbacks, EndEdit must still close the group and empty the range.
    ClearEngineCallbacks();
    BeginUndoGroup(UndoDotsMove);
    WidenChangedMorphRange(0, 0);
    EndEdit();  // without a host the range is emptied all the same
    EXPECT_EQ(Engine().ChangedMorphRange.first, -1);
    EXPECT_EQ(OpenUndoGroupType(), 0);
}

TEST_F(UndoManagerTest, UndoShowsTheTargetWindowThenRefreshes) {
    Engine().CurrentLayout = LayoutBuilder().AddMorph().AddMorph().AddDot(1, 1).Build();
    RecordingCallbacks host;
    // Undoing this selection step first asks the host to show a picture window, then the refreshes
    // follow.
    PushUndo(
        std::make_unique<DotSelectionCommand>(1, 0, -1, -1, 0, std::set<int>{}, std::set<int>{}));
    PerformUndo(0);
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"ShowPictureWindow(1,0,-1,0)", "RefreshViews(1,-1,-1,-1)",
                                        "RefreshViews(3,0,0,0)", "RefreshViews(2,0,0,0)"}));
    host.Clear();
    PerformUndo(0);  // an empty history still refreshes; the timeline rebuild redraws it
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"RefreshViews(1,-1,-1,-1)", "RefreshViews(3,0,0,0)",
                                        "RefreshViews(2,0,0,0)"}));
}

TEST_F(UndoManagerTest, UndoWithoutALayoutOnlyMovesTheSteps) {
    Engine().CurrentLayout = LayoutBuilder().AddMorph().AddDot(1, 1).Build();
    // The layout is dropped after the push, so undo and redo have nothing to change, yet each
    // still moves the step between the lists.
    PushUndo(std::make_unique<MoveDotCommand>(0, 0, -1, 0, 1.0f, 1.0f, 5.0f, 5.0f));
    Engine().CurrentLayout.reset();
    RecordingCallbacks host;
    PerformUndo(0);
    EXPECT_EQ(GetRedoCount(), 1);
    PerformRedo(0);
    EXPECT_EQ(GetUndoCount(), 1);
}

TEST_F(UndoManagerTest, ClearingTheHistoryClosesAnOpenGroup) {
    BeginUndoGroup(UndoDotsOption);
    WidenChangedMorphRange(0, 2);
    // ClearUndo must close the open group and empty the changed range, so "after" becomes a step
    // of its own.
    ClearUndo();
    EXPECT_EQ(OpenUndoGroupType(), 0);
    EXPECT_EQ(Engine().ChangedMorphRange.first, -1);
    PushUndo(Log("after"));
    EXPECT_EQ(GetUndoCount(), 1);
    PerformUndo(0);
    EXPECT_EQ(g_log, std::vector<std::string>{"undo after"});
}

// Commands whose undo reaches the engine again, as a host callback may.
class ReentrantCommand : public UndoCommand {
public:
    // With clear set, Undo wipes the history; otherwise it pushes a new step. Redo always wipes
    // the history.
    explicit ReentrantCommand(bool clear) : UndoCommand(700), m_clear(clear) {}
    void Undo() override {
        if (m_clear)
            ClearUndo();
        else
            PushUndo(Log("pushed during undo", 505));
    }
    void Redo() override { ClearUndo(); }

private:
    bool m_clear;
};

TEST_F(UndoManagerTest, CommandsThatReenterTheEngineLeaveTheListsWhole) {
    PushUndoStep(Log("older"));
    PushUndoStep(std::make_unique<ReentrantCommand>(true));
    // The step clears the history while it is being undone: "older" is gone, but the running step
    // still lands on the redo list.
    PerformUndo(0);
    EXPECT_EQ(GetUndoCount(), 0);
    EXPECT_EQ(GetRedoCount(), 1);  // the running step itself
    // Redo clears again, yet the step returns as the only undo step.
    PerformRedo(0);
    EXPECT_EQ(GetUndoCount(), 1);
    EXPECT_EQ(GetRedoCount(), 0);

    ClearUndo();
    PushUndoStep(std::make_unique<ReentrantCommand>(false));
    // The push made during undo becomes the one undo step, and the running step still moves to
    // redo although a push empties the redo list.
    PerformUndo(0);
    EXPECT_EQ(GetUndoCount(), 1);
    EXPECT_EQ(GetRedoCount(), 1);
}

}  // namespace
