#include "app/views/picture_view_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <functional>

#include "dialogs/item_dialogs/customize_item_dialog.h"
#include "ui/commands/color_picker_button.h"
#include "ui/commands/command_ids.h"

namespace {

// Answers the customise dialog once it is open: `edit` first, then OK or Cancel.
void AnswerCustomizeDialog(bool ok, std::function<void(CustomizeItemDialog&)> edit = {}) {
    QTimer::singleShot(0, [ok, edit] {
        auto* dialog = qobject_cast<CustomizeItemDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (edit) edit(*dialog);
        ok ? dialog->accept() : dialog->reject();
    });
}

TEST(PictureDialogsCustomize, TheColourSentinelsSurviveTheDialog) {
    const auto run = BuiltInPictureDialogs().customizeItem;
    ASSERT_TRUE(run);
    CustomizeItemFields fields;
    fields.kind = 0;
    fields.defaults = 0;
    fields.color = CustomizeColorUnchanged;
    fields.opacity = ID_EDIT_DOTOPACITY_MIX;
    fields.style = ID_EDIT_DOTSTYLE_CIRCLE;
    fields.size = ID_EDIT_DOTSIZE_5;

    // Untouched: items of different colours keep theirs, mixed stays mixed.
    AnswerCustomizeDialog(true);
    ASSERT_TRUE(run(nullptr, fields));
    EXPECT_EQ(fields.color, CustomizeColorUnchanged);
    EXPECT_EQ(fields.opacity, ID_EDIT_DOTOPACITY_MIX);
    EXPECT_EQ(fields.style, ID_EDIT_DOTSTYLE_CIRCLE);

    // Automatic goes in and out as automatic, not as "unchanged".
    fields.color = CustomizeColorAutomatic;
    AnswerCustomizeDialog(true);
    ASSERT_TRUE(run(nullptr, fields));
    EXPECT_EQ(fields.color, CustomizeColorAutomatic);

    // A picked colour and size come back; Cancel leaves the fields alone.
    AnswerCustomizeDialog(true, [](CustomizeItemDialog& d) {
        d.colorButton()->setColor(0x123456);
        d.sizeList()->setCurrentIndex(d.sizeList()->count() - 1);
    });
    ASSERT_TRUE(run(nullptr, fields));
    EXPECT_EQ(fields.color, 0x123456);
    EXPECT_EQ(fields.size, ID_EDIT_DOTSIZE_1);
    AnswerCustomizeDialog(false, [](CustomizeItemDialog& d) { d.colorButton()->setColor(0); });
    EXPECT_FALSE(run(nullptr, fields));
    EXPECT_EQ(fields.color, 0x123456);
}

}  // namespace
