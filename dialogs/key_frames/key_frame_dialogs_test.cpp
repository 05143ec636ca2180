/*
 * Checks that the insert and interpolate key-frame dialogs list the right choices and hand back
 * what was chosen. The fixture layout has a morph with key frames at 2500, 5000 and 7500
 * (hundredths of a percent), a photo mix, and a warp with one key frame at 5000. Each test builds
 * a dialog straight from the engine state, sets its combo boxes or edits, and reads from(), to(),
 * morph() or location() after accept(). Any test can reopen a smaller layout with open() before it
 * builds a dialog.
 */
#include "dialogs/key_frames/key_frame_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "dialogs/common/dialog_test_support.h"
#include "ui/widgets/spin_edit.h"

namespace {

// Morphs get indices 0, 1 and 2 in the order they are added, so the expected list data below
// refers to them by these numbers.
class KeyFrameDialogsTest : public DialogEngineTest {
protected:
    void SetUp() override {
        LayoutBuilder builder;
        builder.AddMorph().AddKeyFrame(2500).AddKeyFrame(5000).AddKeyFrame(7500);
        builder.AddMorph(MorphTypeComposite);
        builder.AddMorph(MorphTypeWarp).AddKeyFrame(5000);
        open(builder.Build());
    }

    // Collects the integer item data of every entry, in list order, so whole lists can be compared
    // at once.
    static std::vector<int> data(const QComboBox* list) {
        std::vector<int> data;
        for (int i = 0; i < list->count(); ++i) data.push_back(list->itemData(i).toInt());
        return data;
    }
};

TEST_F(KeyFrameDialogsTest, InsertListsTheMorphsThatAreNoPhotoMix) {
    const struct {
        int current;
        int selected;
    } cases[] = {{0, 0}, {2, 2}, {1, 0}, {-1, 0}, {7, 0}};
    for (const auto& c : cases) {
        InsertKeyFrameDialog dialog(c.current, nullptr);
        EXPECT_EQ(data(dialog.morphList()), (std::vector<int>{0, 2}));
        EXPECT_EQ(dialog.morphList()->currentData().toInt(), c.selected) << c.current;
        EXPECT_EQ(dialog.locationEdit()->text(), "50.00");
        EXPECT_TRUE(dialog.okButton()->isEnabled());
    }
    InsertKeyFrameDialog dialog(0, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Insert Key Frame");
    SaveDialogScreenshot(&dialog, "insert_key_frame");
}

TEST_F(KeyFrameDialogsTest, InsertOkGivesTheChosenMorphAndLocation) {
    InsertKeyFrameDialog dialog(0, nullptr);
    dialog.show();
    // Index 1 of the list {0, 2} is morph 2.
    dialog.morphList()->setCurrentIndex(1);
    DecimalSpinEdit* edit = dialog.locationEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "150");  // beyond the range: the position stays at 100.00
    QTest::keyClick(edit, Qt::Key_Return);
    // Return only commits the edit; the dialog stays open until accept().
    EXPECT_TRUE(dialog.isVisible());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.morph(), 2);
    EXPECT_FLOAT_EQ(dialog.location(), 100.0f);
    // The dialog itself changes nothing.
    EXPECT_EQ(GetUndoCount(), 0);
}

TEST_F(KeyFrameDialogsTest, InsertWithOnlyPhotoMixesCannotBeConfirmed) {
    LayoutBuilder builder;
    builder.AddMorph(MorphTypeComposite);
    open(builder.Build());
    InsertKeyFrameDialog dialog(0, nullptr);
    // With only a photo mix, the list is empty and OK is disabled.
    EXPECT_EQ(dialog.morphList()->count(), 0);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    dialog.accept();
    // Even a direct accept() leaves the morph at -1 and does not accept.
    EXPECT_EQ(dialog.morph(), -1);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(KeyFrameDialogsTest, InterpolateOffersTheStatesBeforeAndAfterTheKeyFrame) {
    const struct {
        int morph, location;
        std::vector<int> from, to;
    } cases[] = {
        {0, 5000, {-1, 2500}, {7500, -1}},
        {0, 2500, {-1}, {5000, 7500, -1}},
        {2, 5000, {-1}, {-1}},  // the only key frame: just the two pictures
    };
    // -1 stands for a picture: the from list starts with the first picture and the to list ends
    // with the second. Both default to the pictures.
    for (const auto& c : cases) {
        InterpolateDialog dialog(c.morph, -1, c.location, nullptr);
        EXPECT_EQ(data(dialog.fromList()), c.from) << c.location;
        EXPECT_EQ(data(dialog.toList()), c.to) << c.location;
        EXPECT_EQ(dialog.fromList()->currentIndex(), 0);
        EXPECT_EQ(dialog.toList()->currentIndex(), dialog.toList()->count() - 1);
        EXPECT_FALSE(dialog.fromList()->itemText(0).isEmpty());
    }
    InterpolateDialog dialog(0, -1, 5000, nullptr);
    // Index 1 of {-1, 2500} and index 0 of {7500, -1} give 2500 and 7500.
    dialog.fromList()->setCurrentIndex(1);
    dialog.toList()->setCurrentIndex(0);
    SaveDialogScreenshot(&dialog, "interpolate");
    dialog.accept();
    EXPECT_EQ(dialog.from(), 2500);
    EXPECT_EQ(dialog.to(), 7500);
}

}  // namespace
