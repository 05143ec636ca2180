/*
 * Exercises the e-mail wizard against a fake sharing host, scripted message boxes and an injected
 * sender that replaces real sending. The history and result-key helpers are checked directly. The
 * dialog tests set host values, build a fresh dialog with make(), and then drive it with Next,
 * Back and Send clicks. They then read the host's stored values, its render count, the boxes shown
 * and the button states. The sending test holds its sender on a future so it can observe the
 * dialog while a send is in progress.
 */
#include "dialogs/email_wizard/email_wizard_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <future>

#include "dialogs/upload_wizard/upload_wizard_test_support.h"
#include "dialogs/wizard/wizard_test_support.h"
#include "sharing/clients/maker_services.h"
#include "ui/bridge/engine_facade.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/services/ui_services_test_support.h"

namespace {

TEST(EmailHistory, ListsMoveToTheTopAndTenAreKept) {
    std::vector<QString> history;
    for (int i = 0; i < 10; ++i)
        history = PushRecipientHistory(history, QStringLiteral("f%1@x.example").arg(i));
    EXPECT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front(), QStringLiteral("f9@x.example"));
    history = PushRecipientHistory(history, QStringLiteral("F3@X.example"));
    EXPECT_EQ(history.size(), 10u);
    EXPECT_EQ(history.front(), QStringLiteral("F3@X.example"));
    EXPECT_EQ(std::count(history.begin(), history.end(), QStringLiteral("f3@x.example")), 0);
    history = PushRecipientHistory(history, QStringLiteral("new@x.example"));
    EXPECT_EQ(history.size(), 10u);
    EXPECT_EQ(history.back(), QStringLiteral("f1@x.example"));  // f0 fell out

    // Result codes 0 to 6 each have their own key, except that 2 and 7 both give the generic error
    // key.
    const struct {
        int result;
        const char* key;
    } cases[] = {{0, "DLGEMAILMORPHWIZARD_MSG_INETFAIL"},    {1, "DLGEMAILMORPHWIZARD_MSG_FILE"},
                 {2, "DLGEMAILMORPHWIZARD_MSG_ERROR"},       {3, "DLGEMAILMORPHWIZARD_MSG_INVALID"},
                 {4, "DLGEMAILMORPHWIZARD_MSG_SUBMITLIMIT"}, {5, "DLGEMAILMORPHWIZARD_MSG_TOOMANY"},
                 {6, "DLGEMAILMORPHWIZARD_MSG_OK"},          {7, "DLGEMAILMORPHWIZARD_MSG_ERROR"}};
    for (const auto& c : cases) EXPECT_STREQ(SendResultKey(c.result), c.key) << c.result;
}

class EmailWizardTest : public ::testing::Test {
protected:
    // The scripted boxes are handed to the UI services, so every message box a test triggers lands
    // in boxes.shown, where the test reads it.
    EmailWizardTest() : m_services(&boxes, nullptr, nullptr) {}
    // The default sender records each job and returns whatever sendResult holds at call time. It
    // runs on the sending thread, so tests read jobs only after waitForWorker.
    void make(bool sendLayout, EmailSender sender = nullptr) {
        if (!sender)
            sender = [this](const EmailJob& job) {
                jobs.push_back(job);
                return sendResult;
            };
        wizard = std::make_unique<EmailWizardDialog>(host, sendLayout, sender);
    }
    // Spins the event loop for up to five seconds until the worker stops, so the dialog's handling
    // of the send result has run before any checks.
    void waitForWorker() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !wizard->workerRunning(); }, 5000));
    }

    EnglishEngineSession m_engine;
    ScriptedMessageBoxes boxes;
    ScopedUiServices m_services;
    FakeSharingHost host;
    std::vector<EmailJob> jobs;
    int sendResult = SendOk;
    std::unique_ptr<EmailWizardDialog> wizard;
};

// With an empty history the list holds one empty entry and Next is off. Commas and a trailing
// semicolon are accepted, but an empty element between two separators is not. A sender without a
// dotted domain fails, as does an empty recipient. Next saves the sender and stores the recipient
// as typed, case included, in history slot 0.
TEST_F(EmailWizardTest, NextNeedsValidAddressesAndTheHistoryFillsTheList) {
    make(false);
    EXPECT_EQ(wizard->addressesPage().toBox()->count(), 1);
    EXPECT_TRUE(wizard->addressesPage().toBox()->currentText().isEmpty());
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    const struct {
        const char* from;
        const char* to;
        bool valid;
    } cases[] = {{"me@home.example", "a@b.cd, e@f.gh", true},
                 {"me@home.example", "a@b.cd;", true},
                 {"me@home.example", "a@b.cd;;e@f.gh", false},
                 {"me@home", "a@b.cd", false},
                 {"me@home.example", "", false}};
    for (const auto& c : cases) {
        wizard->addressesPage().fromEdit()->setText(QString::fromLatin1(c.from));
        wizard->addressesPage().toBox()->setEditText(QString::fromLatin1(c.to));
        EXPECT_EQ(wizard->nextButton()->isEnabled(), c.valid) << c.from << " " << c.to;
    }
    wizard->addressesPage().toBox()->setEditText(QStringLiteral("Pal@Friends.example"));
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->currentStep(), EmailWizardDialog::StepType);
    EXPECT_EQ(host.values.emailAddress, QStringLiteral("me@home.example"));
    EXPECT_EQ(host.values.recipients[0], QStringLiteral("Pal@Friends.example"));

    // The empty slot is skipped, so three entries show and the first is selected. The sender comes
    // from the address saved by the first dialog.
    host.values.recipients = {"a@b.cd", "pal@friends.example", "", "c@d.ef"};
    make(false);
    EXPECT_EQ(wizard->addressesPage().toBox()->count(), 3);
    EXPECT_EQ(wizard->addressesPage().toBox()->currentText(), QStringLiteral("a@b.cd"));
    EXPECT_EQ(wizard->addressesPage().fromEdit()->text(), QStringLiteral("me@home.example"));
    EXPECT_TRUE(wizard->nextButton()->isEnabled());
    wizard->show();
    KeepScreenshot(wizard.get(), QStringLiteral("email_0_addresses"));
}

// The limit is inclusive: 2,000,000 bytes pass quietly and 2,000,001 warn.
TEST_F(EmailWizardTest, RendersOncePerTypeAndWarnsAboveTheSizeLimit) {
    host.values.emailAddress = QStringLiteral("me@home.example");
    host.values.recipients[0] = QStringLiteral("pal@friends.example");
    make(false);
    wizard->show();
    wizard->nextButton()->click();
    KeepScreenshot(wizard.get(), QStringLiteral("email_1_type"));
    host.renderBytes = 2000000;  // exactly at the limit: no warning
    wizard->nextButton()->click();
    ASSERT_EQ(wizard->currentStep(), EmailWizardDialog::StepSend);
    EXPECT_EQ(wizard->renderedType(), 4);
    // The render also leaves a ".thm" file beside the rendered file.
    EXPECT_TRUE(QFile::exists(wizard->renderedFile() + ".thm"));
    EXPECT_TRUE(boxes.shown.isEmpty());
    // On the send step Next reads Finish and stays disabled until a send succeeds.
    EXPECT_EQ(wizard->nextButton()->text(), QStringLiteral("&Finish"));
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    // 2,000,000 bytes at 1544K take 12.95 seconds.
    wizard->sendPage().speedList()->setCurrentIndex(8);
    EXPECT_EQ(wizard->sendPage().estimateLabel()->text(),
              QStringLiteral("Estimated time: 13.0 sec"));
    KeepScreenshot(wizard.get(), QStringLiteral("email_2_send"));
    wizard->onBack();
    wizard->nextButton()->click();  // SWF again: nothing new
    EXPECT_EQ(host.renders, 1);
    wizard->onBack();
    wizard->typePage().gifButton()->click();
    host.renderBytes = 2000001;
    wizard->nextButton()->click();
    EXPECT_EQ(host.renders, 2);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown[0].startsWith(QStringLiteral("File size may not exceed 2,000,000")));
    // The size warning does not block sending.
    EXPECT_TRUE(wizard->sendPage().sendButton()->isEnabled());

    host.renderResult = 0;  // a failed render stays on the type step
    wizard->onBack();
    wizard->typePage().swfButton()->click();
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->currentStep(), EmailWizardDialog::StepType);
    EXPECT_EQ(wizard->renderedType(), 0);
}

// In send-layout mode the recipient box is fixed and disabled, and its note is hidden. Next is
// available without typing any recipient.
TEST_F(EmailWizardTest, SendLayoutModeSkipsTheTypeAndSavesFirst) {
    host.values.emailAddress = QStringLiteral("me@home.example");
    host.submissionBytes = 1500;
    host.submissionTooLarge = true;  // one picture above the limit, whatever the total
    make(true);
    EXPECT_FALSE(wizard->addressesPage().toBox()->isEnabled());
    EXPECT_EQ(wizard->addressesPage().toBox()->currentText(), QStringLiteral("Tavrolin Software"));
    EXPECT_TRUE(wizard->addressesPage().toNote()->isHidden());
    EXPECT_TRUE(wizard->nextButton()->isEnabled());
    // The host answers the save with false and then true, so the first Next stays on the addresses
    // step and the second moves on.
    host.saveAnswers = {false, true};
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->currentStep(), EmailWizardDialog::StepAddresses);
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->currentStep(), EmailWizardDialog::StepSend);
    // The type step is skipped and nothing is rendered. The single box is the too-large picture
    // warning.
    EXPECT_EQ(host.renders, 0);
    EXPECT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(wizard->sendPage().sizeLabel()->text(),
              QStringLiteral("Total file size: 1,500 bytes"));
    wizard->onBack();
    EXPECT_EQ(wizard->currentStep(), EmailWizardDialog::StepAddresses);
}

// While the sender is blocked, only Cancel is usable and done(Accepted) leaves the dialog open. A
// submit-limit result shows its message and re-enables Send and Back but not Finish. A successful
// send hides Cancel, disables Back and enables Finish, which accepts the dialog.
TEST_F(EmailWizardTest, NoWayOutWhileSendingAndFinishOnlyAfterSuccess) {
    host.values.emailAddress = QStringLiteral("me@home.example");
    host.values.recipients[0] = QStringLiteral("pal@friends.example");
    std::promise<void> release;
    // The sender waits on this future, which keeps the worker busy until release is set.
    std::shared_future<void> released = release.get_future().share();
    make(false, [&](const EmailJob& job) {
        released.wait();
        jobs.push_back(job);
        return sendResult;
    });
    wizard->show();
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    sendResult = SendSubmitLimit;
    wizard->sendPage().sendButton()->click();
    EXPECT_TRUE(wizard->workerRunning());
    EXPECT_TRUE(wizard->cancelButton()->isEnabled());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    wizard->done(QDialog::Accepted);
    EXPECT_TRUE(wizard->isVisible());
    release.set_value();
    waitForWorker();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].to, "pal@friends.example");
    // Type 4 is the SWF choice the type page starts with.
    EXPECT_EQ(jobs[0].outputType, 4);
    EXPECT_EQ(boxes.shown, QStringList{"You've already sent a morph recently."});
    EXPECT_TRUE(wizard->sendPage().sendButton()->isEnabled());
    EXPECT_TRUE(wizard->backButton()->isEnabled());
    EXPECT_FALSE(wizard->nextButton()->isEnabled());

    sendResult = SendOk;
    wizard->sendPage().sendButton()->click();
    waitForWorker();
    EXPECT_TRUE(wizard->cancelButton()->isHidden());
    EXPECT_TRUE(wizard->nextButton()->isEnabled());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
}

}  // namespace
