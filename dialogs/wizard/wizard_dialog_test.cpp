/*
 * Tests the wizard frame through a three-step subclass built on two half pages. The tests cover
 * the history and Back, the reset of Next at each step, where pages are placed and the fixed size,
 * the refusal to leave while a worker runs, and the text page. The fixture keeps an English engine
 * session alive, so the expected captions and headings are English texts.
 */
#include "dialogs/wizard/wizard_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/wizard/wizard_test_support.h"

namespace {

// Two steps on two pages; step 2 shows both and captions Next "Finish".
class TestWizard : public WizardDialog {
public:
    TestWizard() {
        // Both pages ask for half-page width so the grid sets them side by side.
        first.setMinimumSize(units().size(WizardHalfPageWidth, WizardPageHeight));
        second.setMinimumSize(units().size(WizardHalfPageWidth, WizardPageHeight));
        addPage(&first, LeftHalfPage);
        addPage(&second, RightHalfPage);
        start();
    }
    // The pages are members rather than heap children, so they are detached from the wizard before
    // they are destroyed.
    ~TestWizard() override {
        first.setParent(nullptr);
        second.setParent(nullptr);
    }
    QWidget first;
    QWidget second;
    int updates = 0;

protected:
    void showPage(int step) override {
        setHeadings("DLGSTARTUPWIZARD_START_HEADING", "DLGSTARTUPWIZARD_START_SUBHEADING");
        if (step == 0 || step == 2) first.show();
        if (step == 1 || step == 2) second.show();
        if (step == 2) setNextFinish(true);
    }
    void updatePage(int) override { ++updates; }
    void onOk() override {
        // Next walks from step 0 to 1 to 2, then accepts at step 2.
        if (currentStep() < 2) {
            goToPage(currentStep() + 1);
        } else {
            accept();
        }
    }
};

class WizardFrameTest : public ::testing::Test {
protected:
    EnglishEngineSession m_engine;
};

TEST_F(WizardFrameTest, BackAppearsFromTheSecondStepAndHistoryKeepsOnlyThePathTaken) {
    TestWizard wizard;
    EXPECT_EQ(wizard.history(), std::vector<int>{0});
    EXPECT_TRUE(wizard.backButton()->isHidden());
    EXPECT_EQ(wizard.nextButton()->text(), QStringLiteral("&Next >"));
    EXPECT_EQ(wizard.backButton()->text(), QStringLiteral("< &Back"));
    EXPECT_EQ(wizard.cancelButton()->text(), QStringLiteral("&Cancel"));
    // The history holds only {0}, so Back changes nothing.
    wizard.onBack();  // nothing to go back to
    EXPECT_EQ(wizard.history(), std::vector<int>{0});

    wizard.goToPage(1);
    EXPECT_FALSE(wizard.backButton()->isHidden());
    // From {0, 1}, both entries are popped and step 0 is entered again, leaving {0}.
    wizard.onBack();
    EXPECT_EQ(wizard.history(), std::vector<int>{0});
    EXPECT_TRUE(wizard.backButton()->isHidden());
    wizard.goToPage(2);
    EXPECT_EQ(wizard.history(), (std::vector<int>{0, 2}));

    // The step already current is entered again; Back returns to it.
    wizard.goToPage(2);
    EXPECT_EQ(wizard.history(), (std::vector<int>{0, 2, 2}));
    // From {0, 2, 2}, the last 2 is dropped and 2 is entered again, giving {0, 2}.
    wizard.onBack();
    EXPECT_EQ(wizard.currentStep(), 2);
    EXPECT_EQ(wizard.history(), (std::vector<int>{0, 2}));
}

TEST_F(WizardFrameTest, EveryStepResetsNextAndPagesLandBelowTheHeader) {
    TestWizard wizard;
    wizard.show();
    wizard.goToPage(2);
    EXPECT_EQ(wizard.nextButton()->text(), QStringLiteral("&Finish"));
    EXPECT_FALSE(wizard.first.isHidden());
    EXPECT_FALSE(wizard.second.isHidden());
    // Next is disabled here to prove that entering a step enables it again.
    wizard.nextButton()->setEnabled(false);
    wizard.goToPage(1);
    EXPECT_EQ(wizard.nextButton()->text(), QStringLiteral("&Next >"));
    EXPECT_TRUE(wizard.nextButton()->isEnabled());
    // Focus can only be checked when the window is active, which a test run may not give.
    EXPECT_TRUE(wizard.nextButton()->hasFocus() || !wizard.isActiveWindow());
    EXPECT_TRUE(wizard.first.isHidden());
    EXPECT_EQ(wizard.headingLabel()->text(), QStringLiteral("Welcome to Tavrolin"));

    // Side by side below the header band, at least as large as the pages ask; the wizard's
    // size stays the same from step to step.
    const QWidget* header = wizard.findChild<QWidget*>(QStringLiteral("WizardHeader"));
    ASSERT_TRUE(header);
    // Both halves lie below the band in one row, with the second one to the right of the first.
    EXPECT_GT(wizard.first.y(), header->geometry().bottom());
    EXPECT_EQ(wizard.second.y(), wizard.first.y());
    EXPECT_GT(wizard.second.x(), wizard.first.geometry().right());
    EXPECT_GE(wizard.first.width(), wizard.units().x(WizardHalfPageWidth));
    EXPECT_LE(wizard.second.geometry().right(), wizard.width());
    const QSize size = wizard.size();
    wizard.goToPage(0);
    // Hidden pages keep their room, so going back to one page leaves the size unchanged.
    EXPECT_EQ(wizard.size(), size);

    const int before = wizard.updates;
    wizard.refreshPage();
    // refreshPage reaches updatePage exactly once.
    EXPECT_EQ(wizard.updates, before + 1);
}

TEST_F(WizardFrameTest, NoWayOutWhileTheWorkerRuns) {
    TestWizard wizard;
    wizard.show();
    wizard.setWorkerRunning(true);
    wizard.reject();
    EXPECT_TRUE(wizard.isVisible());
    QCloseEvent close;
    QApplication::sendEvent(&wizard, &close);
    // The close event is ignored rather than accepted.
    EXPECT_FALSE(close.isAccepted());
    wizard.done(QDialog::Accepted);
    EXPECT_TRUE(wizard.isVisible());
    // Entering steps still works during a worker. Back is refused, so step 1 stays current.
    wizard.goToPage(1);
    wizard.onBack();
    EXPECT_EQ(wizard.currentStep(), 1);

    wizard.setWorkerRunning(false);
    // Once the worker is off, reject ends the dialog as Rejected.
    wizard.reject();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

TEST_F(WizardFrameTest, TextPageFillsThePageAreaReadOnly) {
    WizardTextPage page;
    page.setText(QStringLiteral("one\ntwo"));
    EXPECT_TRUE(page.edit()->isReadOnly());
    EXPECT_EQ(page.edit()->toPlainText(), QStringLiteral("one\ntwo"));
    // The edit already fills the page without the page being shown.
    EXPECT_EQ(page.edit()->size(), page.size());
}

}  // namespace
