/*
 * Tests the morph options dialog against a layout at 15 fps that holds a morph of 30 frames and a
 * photo mix. The tests cover the values shown on opening, which controls a photo mix enables, how
 * typed times and frames convert into each other, what OK and Cancel write to the engine and the
 * undo history, and the result returned by RunMorphOptionsDialog. Each case builds a fresh dialog
 * so that no state carries over between cases.
 */
#include "dialogs/morph_options/morph_options_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "dialogs/common/dialog_test_support.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/color_picker_button.h"
#include "ui/widgets/spin_edit.h"
#include "ui/widgets/time_edit.h"

namespace {

class MorphOptionsTest : public DialogEngineTest {
protected:
    void SetUp() override {
        LayoutBuilder builder(320, 240);
        builder.AddMorph();
        // CurrentOptions refers to the morph added last, so the 30 frames apply to morph 0, not to
        // the photo mix added after it.
        MorphOptions& options = builder.CurrentOptions();
        options.Frames = 30;
        builder.AddMorph(MorphTypeComposite);
        auto layout = builder.Build();
        // The rate is set on the built layout before open(), so the dialog reads 15 fps in load().
        layout->settings.fps = 15.0f;
        open(std::move(layout));
    }

    // Replaces the whole text of the time field and presses Return, which commits it the way a
    // user would.
    void typeTime(MorphOptionsDialog& dialog, int pair, const char* text) {
        TimeEdit* edit = dialog.timeEdit(pair);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(MorphOptionsTest, OpensWithTheMorphsOptionsAndTheFrameRateNote) {
    MorphOptionsDialog dialog(0, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Morph Options");
    EXPECT_EQ(dialog.framesEdit(0)->position(), 30);
    // 30 frames at 15 fps is exactly 2 seconds.
    EXPECT_EQ(dialog.timeEdit(0)->text(), "0:02.00");
    EXPECT_EQ(dialog.frameRateNote()->text(),
              "The frames and time are linked by the timeline's frame rate of 15.00 fps.");
    EXPECT_TRUE(dialog.framesEdit(0)->isEnabled());
    EXPECT_FALSE(dialog.compositeAmount()->isEnabled());
    SaveDialogScreenshot(&dialog, "morph_options");
}

TEST_F(MorphOptionsTest, ACompositeDisablesFramesAndTimeButKeepsItsAmount) {
    MorphOptionsDialog dialog(1, nullptr);
    for (int pair = 0; pair < 3; ++pair) {
        EXPECT_FALSE(dialog.framesEdit(pair)->isEnabled());
        EXPECT_FALSE(dialog.timeEdit(pair)->isEnabled());
    }
    EXPECT_FALSE(dialog.frameRateNote()->isEnabled());
    EXPECT_TRUE(dialog.compositeAmount()->isEnabled());
    dialog.compositeAmount()->setValue(25.5);
    dialog.drawDots()->setChecked(true);
    dialog.accept();
    EXPECT_FLOAT_EQ(morphAt(1).Options.CompositeAmount, 25.5f);
    int on = 0;
    TheEngine().GetMorphDrawDots(1, &on);
    EXPECT_EQ(on, 1);
}

TEST_F(MorphOptionsTest, TypedTimesSnapToWholeFramesWithinRange) {
    const struct {
        int pair;
        const char* typed;
        int frames;
        const char* shown;
    } cases[] = {
        {0, "1.5", 23, "0:01.53"},                 // 22.5 + 0.5 truncated, then the time of 23
        {0, "1000", 10000, "11:06.67"},            // beyond the range: 10000 frames
        {0, "99999999999999", 10000, "11:06.67"},  // a huge time must not overflow
        {0, "0", 1, "0:00.07"},                    // at least one transition frame
        {1, "-5", 0, "0:00.00"},                   // holds start at 0
        {2, "0:03", 45, "0:03.00"},
    };
    // A new dialog for each case keeps every case starting from the 30-frame morph.
    for (const auto& c : cases) {
        MorphOptionsDialog dialog(0, nullptr);
        dialog.show();
        typeTime(dialog, c.pair, c.typed);
        EXPECT_EQ(dialog.framesEdit(c.pair)->position(), c.frames) << c.typed;
        EXPECT_EQ(dialog.timeEdit(c.pair)->text(), c.shown) << c.typed;
        // Enter committed the field and left the dialog open.
        EXPECT_TRUE(dialog.isVisible()) << c.typed;
        // A result of 0 means the dialog was neither accepted nor rejected.
        EXPECT_EQ(dialog.result(), 0);
    }
}

TEST_F(MorphOptionsTest, FramesTypedOrSpunUpdateTheirTime) {
    MorphOptionsDialog dialog(0, nullptr);
    dialog.show();
    SpinEdit* start = dialog.framesEdit(1);
    start->setFocus();
    start->selectAll();
    QTest::keyClicks(start, "30");
    QTest::keyClick(start, Qt::Key_Return);
    // The 30 typed frames are converted when Return commits them: 30 / 15 = 2 s.
    EXPECT_EQ(dialog.timeEdit(1)->text(), "0:02.00");
    QTest::keyClick(start, Qt::Key_Up);
    EXPECT_EQ(start->position(), 31);
    // The Up key spins to 31 frames, and 31 / 15 = 2.067 s, shown rounded as 0:02.07.
    EXPECT_EQ(dialog.timeEdit(1)->text(), "0:02.07");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(MorphOptionsTest, OkWritesEveryOptionAsOneUndoStepAndCancelNothing) {
    const int steps = GetUndoCount();
    {
        MorphOptionsDialog dialog(0, nullptr);
        dialog.framesEdit(0)->setValue(40);
        dialog.drawTriangles()->setChecked(true);
        // Changes made before a reject reach neither the morph nor the undo history.
        dialog.reject();
    }
    EXPECT_EQ(GetUndoCount(), steps);
    EXPECT_EQ(morphAt(0).Options.Frames, 30);

    {
        // OK with nothing changed still writes one morph-option step.
        MorphOptionsDialog dialog(0, nullptr);
        dialog.accept();
    }
    EXPECT_EQ(GetUndoCount(), steps + 1);

    MorphOptionsDialog dialog(0, nullptr);
    dialog.framesEdit(0)->setValue(40);
    dialog.framesEdit(1)->setValue(5);
    dialog.framesEdit(2)->setValue(7);
    dialog.drawPicture(0)->setChecked(false);
    dialog.drawTriangles()->setChecked(true);
    dialog.smooth()->setChecked(false);
    dialog.backgroundColor()->setColor(0x102030);
    dialog.accept();
    // The second OK changed many options but still added only one step.
    EXPECT_EQ(GetUndoCount(), steps + 2);
    int value = 0;
    EngineApi& api = TheEngine();
    api.GetMorphFrames(0, &value);
    EXPECT_EQ(value, 40);
    api.GetMorphHoldFrames(0, 0, &value);
    EXPECT_EQ(value, 5);
    api.GetMorphHoldFrames(0, 1, &value);
    EXPECT_EQ(value, 7);
    api.GetMorphDrawPicture(0, 0, &value);
    EXPECT_EQ(value, 0);
    api.GetMorphDrawTriangles(0, &value);
    EXPECT_EQ(value, 1);
    api.GetMorphSmooth(0, &value);
    EXPECT_EQ(value, 0);
    int r = 0, g = 0, b = 0;
    api.GetMorphBackgroundColor(0, &r, &g, &b);
    EXPECT_EQ(r, 0x10);
    EXPECT_EQ(g, 0x20);
    EXPECT_EQ(b, 0x30);
    // Undoing the last step puts back the frames the morph had before.
    PerformUndo(0);
    api.GetMorphFrames(0, &value);
    EXPECT_EQ(value, 30);
}

TEST_F(MorphOptionsTest, RunReportsWhetherOkWasPressed) {
    // A zero-delay timer fires only once exec() is running its event loop, so it finds the modal
    // dialog and closes it.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    EXPECT_FALSE(RunMorphOptionsDialog(nullptr, 0));
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    EXPECT_TRUE(RunMorphOptionsDialog(nullptr, 0));
}

}  // namespace
