#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"

// An engine with a recording host and an open layout, for the editing functions.
class EditingTest : public ::testing::Test {
protected:
    void Open(std::unique_ptr<Layout> layout) {
        Engine().CurrentLayout = std::move(layout);
        host.Clear();
    }
    Layout& Current() { return *CurrentLayout(); }
    Morph& MorphAt(int i) { return *CurrentLayout()->morphs[i]; }

    // Runs an edit as one user action and checks that it is one undo step, that undo restores
    // the layout as it was and redo the edited layout, and that the model stays consistent.
    void ExpectRoundTrip(const std::function<int()>& edit) {
        const Layout before(Current());
        const int steps = GetUndoCount();
        ASSERT_EQ(edit(), 0);
        EndEdit();
        const Layout after(Current());
        EXPECT_TRUE(LayoutInvariantsHold(Current()));
        EXPECT_EQ(GetUndoCount(), steps + 1);
        EXPECT_FALSE(LayoutsDeepEqual(before, after)) << "the edit changed nothing";
        PerformUndo(0);
        EXPECT_TRUE(LayoutsDeepEqual(before, Current()));
        EXPECT_TRUE(LayoutInvariantsHold(Current()));
        PerformRedo(0);
        EXPECT_TRUE(LayoutsDeepEqual(after, Current()));
        EXPECT_TRUE(LayoutInvariantsHold(Current()));
    }

    EngineSession engine;
    RecordingCallbacks host;
};
