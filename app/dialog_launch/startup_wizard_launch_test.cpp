#include "app/dialog_launch/startup_wizard_launch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSettings>
#include <memory>

#include "app/frame/main_frame.h"
#include "app/views/picture_view.h"
#include "app/workspace/child_frame.h"
#include "dialogs/startup_wizard/startup_wizard_dialog.h"
#include "dialogs/wizard/wizard_test_support.h"
#include "tests/support/picture_files.h"
#include "ui/bridge/engine_callback_bridge.h"
#include "ui/bridge/engine_facade.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/settings/password_store.h"

namespace {

// The program's side of the wizard: the real engine and its callbacks, a shown main frame whose
// picture windows show their pictures, and scripted message boxes and file dialogs.
class StartupWizardEndToEnd : public ::testing::Test {
protected:
    StartupWizardEndToEnd() {
        TheEngine().SetBeginnerMode(1);
        // The picture windows show their pictures, as in the program.
        PictureView::registerWithChildFrames([] { return 1134; });
        frame.resize(900, 600);
        frame.show();
        InstallEngineCallbacks(&bridge);
    }
    ~StartupWizardEndToEnd() override {
        DetachEngineCallbacks();
        // The frame tests that run after this one in the same program expect the placeholder
        // view.
        ChildFrame::setViewFactory(ChildFrame::Kind::Picture, {});
    }

    EnglishEngineSession session;
    ScratchFolder folder{"startup_wizard_e2e"};
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    ScopedUiServices services{&boxes, &dialogs, nullptr};
    MainFrame frame{nullptr, nullptr};
    EngineCallbackBridge bridge{&frame};
};

// The whole road a new user takes: two photos become a morph in the main window.
TEST_F(StartupWizardEndToEnd, TwoPhotosBecomeAnOpenMorph) {
    const QString first =
        QString::fromStdString(WriteTestPng(folder / "face one.png", 120, 90, 0xC08040));
    const QString second =
        QString::fromStdString(WriteTestPng(folder / "face two.png", 120, 90, 0x4080C0));
    {
        const std::unique_ptr<StartupWizardHost> host = MakeMainFrameStartupHost(frame);
        StartupWizardDialog wizard(*host, &frame);
        wizard.show();
        KeepScreenshot(&wizard, QStringLiteral("startup_0_start"));
        wizard.nextButton()->click();
        dialogs.answers = {first, second};
        wizard.firstPicturePage().loadButton()->click();
        wizard.secondPicturePage().loadButton()->click();
        KeepScreenshot(&wizard, QStringLiteral("startup_1_morph_pictures"));
        wizard.nextButton()->click();
        KeepScreenshot(&wizard, QStringLiteral("startup_5_morph_finish"));
        wizard.nextButton()->click();
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join('|').toStdString();
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    EXPECT_TRUE(TheEngine().GetLayoutPath().empty());
    ASSERT_EQ(TheEngine().GetMorphCount(), 1);
    int type = -1;
    TheEngine().GetMorphType(0, &type);
    EXPECT_EQ(type, 0);
    for (int side : {0, 1}) {
        std::string title;
        ASSERT_TRUE(QueryEngineText(
            [side](char* b, int* s) { return TheEngine().GetPictureTitleLong(0, side, -1, b, s); },
            &title));
        EXPECT_NE(title.find(side == 0 ? "face one.png" : "face two.png"), std::string::npos)
            << title;
    }
    EXPECT_EQ(frame.pictureWindows().size(), 2u);
    QApplication::processEvents();
    KeepScreenshot(&frame, QStringLiteral("startup_opened_morph"));
    frame.closeLayout(false);
    TheEngine().CloseLayout();
}

// A photo cut short is warned of when the wizard loads it, and not again when the morph opens.
TEST_F(StartupWizardEndToEnd, APhotoCutShortIsWarnedOfOnce) {
    const QString cut = QString::fromStdString(WriteCutJpeg(folder / "cut.jpg"));
    const QString whole =
        QString::fromStdString(WriteTestPng(folder / "whole.png", 120, 90, 0x4080C0));
    {
        const std::unique_ptr<StartupWizardHost> host = MakeMainFrameStartupHost(frame);
        StartupWizardDialog wizard(*host, &frame);
        wizard.show();
        wizard.nextButton()->click();
        dialogs.answers = {cut, whole};
        wizard.firstPicturePage().loadButton()->click();
        wizard.secondPicturePage().loadButton()->click();
        wizard.nextButton()->click();
        wizard.nextButton()->click();
        EXPECT_EQ(wizard.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(TheEngine().IsLayoutOpen());
    ASSERT_EQ(boxes.shown.size(), 1) << boxes.shown.join('|').toStdString();
    EXPECT_TRUE(boxes.shown[0].contains(cut)) << boxes.shown[0].toStdString();
    EXPECT_EQ(boxes.kinds[0], MessageKind::Warning);
    QApplication::processEvents();
    KeepScreenshot(&frame, QStringLiteral("startup_opened_cut_morph"));
    frame.closeLayout(false);
    TheEngine().CloseLayout();
}

}  // namespace
