/*
 * Tests that the preferences dialog shows stored values or falls back to each list's first item,
 * that the beginner box adds and removes the empty-layout item of the layout list, and that only
 * OK writes values back. Each test loads the built-in language text and holds an engine session
 * for its whole run. Each test also sets beginner mode before it builds a dialog, because the
 * dialog reads that mode when it is constructed.
 */
#include "dialogs/preferences/preferences_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <vector>

#include "dialogs/common/dialog_test_support.h"
#include "engine/core/beginner_mode.h"

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    PreferencesTest() { LoadLanguageText(BuiltInLanguageText()); }

    // Collects each item's data as an int, in list order, so that a whole list can be checked in
    // one expectation.
    static std::vector<int> data(const QComboBox* list) {
        std::vector<int> data;
        for (int i = 0; i < list->count(); ++i) data.push_back(list->itemData(i).toInt());
        return data;
    }

    EngineSession session;
};

// Each case sets beginner mode, builds the dialog, checks both lists' data, the shown items and
// the box, then checks that accept() copies out what is shown. A value missing from its list falls
// back to the first item: start-up 9 shows 2 and layout 7 shows 0, and in beginner mode layout -1
// is absent, so 0 is shown.
TEST_F(PreferencesTest, StoredValuesSelectTheirItemsOrTheFirst) {
    const struct {
        int beginner, onStartup, newLayout;
        int startupShown, layoutShown;
        std::vector<int> layouts;
    } cases[] = {
        {0, 1, 2, 1, 2, {0, 2, 3, -1}},
        {0, 0, -1, 0, -1, {0, 2, 3, -1}},
        {0, 9, 7, 2, 0, {0, 2, 3, -1}},  // unknown values: wizard and blank morph
        {1, 2, -1, 2, 0, {0, 2, 3}},     // beginner mode lists no empty layout
    };
    for (const auto& c : cases) {
        SetBeginnerMode(c.beginner);
        PreferencesDialog dialog(c.onStartup, c.newLayout, nullptr);
        EXPECT_EQ(data(dialog.layoutList()), c.layouts);
        // The start-up list is the same in every case, with data 2, 1 and 0 in that order,
        // whatever the beginner mode.
        EXPECT_EQ(data(dialog.startupList()), (std::vector<int>{2, 1, 0}));
        EXPECT_EQ(dialog.startupList()->currentData().toInt(), c.startupShown);
        EXPECT_EQ(dialog.layoutList()->currentData().toInt(), c.layoutShown);
        EXPECT_EQ(dialog.beginnerBox()->isChecked(), c.beginner != 0);
        dialog.accept();
        // OK stores what is shown.
        EXPECT_EQ(dialog.onStartup(), c.startupShown);
        EXPECT_EQ(dialog.newLayout(), c.layoutShown);
    }
}

// Ticking the box drops the -1 item and moves the selection to the first item, because -1 was the
// selected item. Unticking appends -1 again but keeps the item picked in the meantime (row 1, data
// 2). The engine sees beginner mode only on accept().
TEST_F(PreferencesTest, BeginnerModeTakesAndGivesBackTheEmptyLayout) {
    SetBeginnerMode(0);
    PreferencesDialog dialog(2, -1, nullptr);
    SaveDialogScreenshot(&dialog, "preferences");
    dialog.beginnerBox()->setChecked(true);
    EXPECT_EQ(data(dialog.layoutList()), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(dialog.layoutList()->currentData().toInt(), 0);
    dialog.layoutList()->setCurrentIndex(1);
    dialog.beginnerBox()->setChecked(false);
    EXPECT_EQ(data(dialog.layoutList()), (std::vector<int>{0, 2, 3, -1}));
    EXPECT_EQ(dialog.layoutList()->currentData().toInt(), 2);
    // Nothing is stored before OK.
    EXPECT_EQ(GetBeginnerMode(), 0);
    dialog.beginnerBox()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(GetBeginnerMode(), 1);
}

// reject() leaves the engine's beginner mode and the dialog's stored values as they were at
// construction, even though the box and the start-up list were changed.
TEST_F(PreferencesTest, CancelChangesNothing) {
    SetBeginnerMode(1);
    int onStartup = 1, newLayout = 3;
    PreferencesDialog dialog(onStartup, newLayout, nullptr);
    dialog.beginnerBox()->setChecked(false);
    dialog.startupList()->setCurrentIndex(2);
    dialog.reject();
    EXPECT_EQ(GetBeginnerMode(), 1);
    EXPECT_EQ(dialog.onStartup(), 1);
    EXPECT_EQ(dialog.newLayout(), 3);
}

}  // namespace
