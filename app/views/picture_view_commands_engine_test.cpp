// The picture commands against the real engine: what they change is read back from the layout,
// and the undo history counts their steps.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "app/views/picture_drag.h"
#include "app/views/picture_view_commands.h"
#include "app/views/picture_view_dialogs.h"
#include "engine/core/engine_globals.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/dots_clipboard.h"
#include "engine/model/morph.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "engine/timeline/key_frames.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/recording_callbacks.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services_test_support.h"

namespace {

// Never drags, ignores redraw and window requests and refuses every load, so only the engine
// decides what a command changes; it starts with the select-dots tool on picture {0, 0, -1}.
class StillHost : public PictureViewHost {
public:
    PictureRef ref{0, 0, -1};
    int tool = ID_TOOLS_SELECTDOTS;
    PictureRef pictureRef() const override { return ref; }
    int currentTool() const override { return tool; }
    void setCurrentTool(int t) override { tool = t; }
    bool dragging() const override { return false; }
    void setFrameRedraw(bool) override {}
    void zoomToWindow() override {}
    void fitPictureWindow(int, int) override {}
    void browsePicture(int, int) override {}
    bool loadPictureFile(int, int, const QByteArray&) override { return false; }
    QWidget* dialogParent() override { return nullptr; }
};

class PictureViewEngineTest : public ::testing::Test {
protected:
    // A 320 by 240 layout with one morph, pictures on sides 0 and 1, three dots and a line from
    // dot 0 to dot 1; recorded callbacks are cleared and picture (0, 0, -1) focused, the host's
    // own picture.
    PictureViewEngineTest() {
        LoadLanguageText(BuiltInLanguageText());
        LayoutBuilder builder(320, 240);
        builder.AddMorph().AddBitmap(0, 320, 240).AddBitmap(1, 320, 240);
        builder.AddDot(20, 20).AddDot(100, 40).AddDot(200, 120).AddLine(0, 1);
        Engine().CurrentLayout = builder.Build();
        host.Clear();
        SetFocusPicture(0, 0, -1);
    }
    Morph& theMorph() { return *CurrentLayout()->morphs[0]; }
    // The colour travels in the args' second field; -1 for commands that take none.
    bool run(int id, int color = -1) { return commands.onCommand(id, CommandArgs{0, color, {}}); }

    EngineSession engine;
    RecordingCallbacks host;
    ScopedPictureDialogs dialogs{PictureViewDialogs{}};
    StillHost view;
    // Declared after view, so the host it refers to is built first and destroyed last.
    PictureViewCommands commands{view};
};

}  // namespace

// The colour command stores 0xFF6600 in dots 0 and 2 as given, while itemColor reads it back as
// 0x0066FF in the packed form; both writes make one undo step, and one undo restores automatic.
// The heart style is read back as 3.
TEST_F(PictureViewEngineTest, AColourForTwoSelectedDotsIsOneUndoStep) {
    ASSERT_EQ(SelectDot(0, 0, -1, 0), 0);
    ASSERT_EQ(SelectDot(0, 0, -1, 2), 0);
    ASSERT_EQ(commands.attributeTarget(), AttributeTarget::SelectedDots);
    const int undoBefore = TheEngine().GetUndoCount();
    ASSERT_TRUE(run(ID_EDIT_ITEMCOLOR_COLORS, 0xFF6600));
    EXPECT_EQ(theMorph().Dots[0].Color, 0xFF6600);
    EXPECT_EQ(theMorph().Dots[1].Color, -1);
    EXPECT_EQ(theMorph().Dots[2].Color, 0xFF6600);
    EXPECT_EQ(commands.itemColor(), 0x0066FF);  // packed red-low
    EXPECT_EQ(TheEngine().GetUndoCount(), undoBefore + 1);
    TheEngine().PerformUndo(0);
    EXPECT_EQ(theMorph().Dots[0].Color, -1);
    EXPECT_EQ(theMorph().Dots[2].Color, -1);

    ASSERT_TRUE(run(ID_EDIT_DOTOPACITY_64));
    EXPECT_EQ(theMorph().Dots[2].Opacity, 64);
    ASSERT_TRUE(run(ID_EDIT_DOTSTYLE_HEART));
    EXPECT_EQ(theMorph().Dots[0].Style, 3);
    EXPECT_EQ(commands.itemStyle(), 3);
}

// With the move-dots tool and dot 0 focused, pasting the copied dot 2 moves dot 0 onto dot 2's
// position (200, 120) and adds no dot; cutting dots 1 and 2 leaves one, and one undo restores all
// three.
TEST_F(PictureViewEngineTest, CopyThenPasteMovesTheFocusedDotAndCutRemovesTheSelection) {
    SelectDot(0, 0, -1, 2);
    ASSERT_TRUE(run(ID_EDIT_COPY));
    EXPECT_EQ(TheEngine().GetClipboardKind(), ToInt(ClipboardKind::ClipboardDots));
    // The move-dots tool with dot 0 focused: the clipboard's dot moves onto it.
    view.tool = ID_TOOLS_MOVEDOTS;
    SetDotFocus(0, 0, -1, 0);
    CommandUpdate paste;
    paste.id = ID_EDIT_PASTE;
    ASSERT_TRUE(commands.onUpdateCommand(paste));
    ASSERT_TRUE(paste.enabled);
    ASSERT_TRUE(run(ID_EDIT_PASTE));
    EXPECT_EQ(theMorph().Dots.size(), 3u);
    EXPECT_FLOAT_EQ(theMorph().Dots[0].X[0], 200.0f);
    EXPECT_FLOAT_EQ(theMorph().Dots[0].Y[0], 120.0f);

    view.tool = ID_TOOLS_SELECTDOTS;
    ClearDotSelection();
    SelectDot(0, 0, -1, 1);
    SelectDot(0, 0, -1, 2);
    ASSERT_TRUE(run(ID_EDIT_CUT));
    EXPECT_EQ(theMorph().Dots.size(), 1u);
    TheEngine().PerformUndo(0);
    EXPECT_EQ(theMorph().Dots.size(), 3u);
}

// The built-in customise dialog is accepted unchanged for automatic, unchanged and a plain colour,
// so neither negative marker may turn into the other on the way back.
TEST_F(PictureViewEngineTest, TheCustomiseDialogKeepsAutomaticAndUnchangedApart) {
    const auto customize = BuiltInPictureDialogs().customizeItem;
    ASSERT_TRUE(customize);
    for (int color : {CustomizeColorAutomatic, CustomizeColorUnchanged, 0x123456}) {
        CustomizeItemFields fields;
        fields.color = color;
        fields.opacity = ID_EDIT_DOTOPACITY_MIX;
        fields.style = ID_EDIT_DOTSTYLE_AUTO;
        fields.size = ID_EDIT_DOTSIZE_5;
        // A zero-delay timer runs only once the dialog's own event loop is running, so it finds
        // the dialog modal and accepts it.
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        ASSERT_TRUE(customize(nullptr, fields));
        EXPECT_EQ(fields.color, color);
        EXPECT_EQ(fields.opacity, ID_EDIT_DOTOPACITY_MIX);
        EXPECT_EQ(fields.size, ID_EDIT_DOTSIZE_5);
    }
}

// With the morph full, every path that would add a dot must show the same reason and leave the
// count at MaxDotsPerMorph.
TEST_F(PictureViewEngineTest, APasteOrANewDotPastTheDotCapSaysWhy) {
    theMorph().Dots.resize(MaxDotsPerMorph);
    ScriptedMessageBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    const QString why = QStringLiteral(
        "The change was not made.\n\nReason: A morph holds at most 10,000 dots; there is no room "
        "for more.");

    // The clipboard's dot is beyond the morph's dots, so the paste would add one.
    SetClipboardText(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<tavrolin_clipboard version=\"3.16\" "
        "type=\"dots\">\r\n\t<dot id=\"10000\" x=\"5\" y=\"6\"/>\r\n</tavrolin_clipboard>\r\n");
    // boxes is cleared per tool, so each paste must show exactly one box.
    for (int tool : {ID_TOOLS_MOVEDOTS, ID_TOOLS_SELECTDOTS}) {
        view.tool = tool;
        boxes.shown.clear();
        ASSERT_TRUE(run(ID_EDIT_PASTE));
        EXPECT_EQ(boxes.shown, QStringList{why}) << tool;
    }

    // A click that adds a dot, alone or as a free line's end.
    const struct {
        int tool;
        int keys;
    } clicks[] = {
        {ID_TOOLS_ADDDOTS, 0},
        {ID_TOOLS_MOVEDOTS, PictureDrag::Alt},
        {ID_TOOLS_SELECTDOTS, PictureDrag::Alt},
        {ID_TOOLS_DRAWLINES, 0},
    };
    const QRect visible(0, 0, 320, 240);
    // A press that starts a drag is moved and ended by capture loss, whose reply carries the
    // refusal; a press that adds at once replies directly.
    for (const auto& click : clicks) {
        PictureDrag drag(view.ref);
        PictureDrag::Reply reply =
            drag.press(QPoint(300, 200), QPoint(0, 0), visible, click.tool, click.keys);
        if (drag.dragging()) {
            drag.move(QPoint(250, 150), QPoint(0, 0));
            reply = drag.captureLost(QPoint(0, 0));
        }
        EXPECT_EQ(reply.refusal, why) << click.tool;
    }
    EXPECT_EQ(theMorph().Dots.size(), static_cast<size_t>(MaxDotsPerMorph));
}
