#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include "dialogs/common/dialog_test_support.h"
#include "dialogs/item_dialogs/customize_item_dialog.h"
#include "dialogs/item_dialogs/dv_format_dialog.h"
#include "dialogs/item_dialogs/email_signup_dialog.h"
#include "engine/core/engine_callbacks.h"
#include "sharing/clients/maker_services.h"
#include "sharing/http/http_client.h"
#include "sharing/settings/sharing_settings.h"
#include "tests/support/address_space_limit.h"
#include "tests/support/http_stand_in.h"
#include "ui/commands/color_picker_button.h"
#include "ui/commands/command_ids.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/settings/app_settings.h"
#include "ui/widgets/themed_controls.h"

namespace {

class ItemDialogsTest : public ::testing::Test {
protected:
    // The English strings that the tests compare against, such as "Selected Dots" and "Please
    // wait...", come from this text.
    ItemDialogsTest() { LoadLanguageText(BuiltInLanguageText()); }

    // Collects the item data of each entry in order, so a whole list can be compared in one
    // expectation.
    static std::vector<int> data(const QComboBox* list) {
        std::vector<int> data;
        for (int i = 0; i < list->count(); ++i) data.push_back(list->itemData(i).toInt());
        return data;
    }

    EngineSession session;
};

TEST_F(ItemDialogsTest, CustomizeSelectedDotsOffersMixedOnlyWhenMixed) {
    CustomizeItemValues values;
    values.kind = 0;
    values.isDefault = false;
    values.scheme = ID_EDIT_DOTSCHEME_SOLID;
    values.color = -1;
    values.opacity = ID_EDIT_DOTOPACITY_MIX;
    values.style = ID_EDIT_DOTSTYLE_CIRCLE;
    values.size = ID_EDIT_DOTSIZE_AUTO;
    CustomizeItemDialog dialog(values, nullptr);
    // Kind 0 that is not the default gives this title; kind 2 below gives "Triangles".
    EXPECT_EQ(dialog.windowTitle(), "Selected Dots");
    EXPECT_TRUE(dialog.schemeList()->isHidden());
    EXPECT_EQ(dialog.opacityList()->count(), 11);
    EXPECT_EQ(dialog.opacityList()->currentData().toInt(), ID_EDIT_DOTOPACITY_MIX);
    EXPECT_EQ(dialog.styleList()->count(), 12);
    EXPECT_EQ(dialog.styleList()->itemData(0).toInt(), ID_EDIT_DOTSTYLE_AUTO);
    EXPECT_EQ(dialog.sizeList()->itemData(0).toInt(), ID_EDIT_DOTSIZE_AUTO);
    EXPECT_FALSE(dialog.opacityList()->itemText(0).isEmpty());
    // The entry texts are shown without '&' accelerator markers.
    EXPECT_FALSE(dialog.opacityList()->itemText(0).contains('&'));
    EXPECT_FALSE(dialog.opacityList()->itemIcon(2).isNull());
    // A colour of -1 is handed to the button as it is.
    EXPECT_EQ(dialog.colorButton()->color(), -1);
    SaveDialogScreenshot(&dialog, "customize_selected_dots");
    // Automatic and mixed pass through as they are, the edits as chosen.
    dialog.styleList()->setCurrentIndex(dialog.styleList()->findData(ID_EDIT_DOTSTYLE_XLINES));
    dialog.accept();
    EXPECT_EQ(dialog.values().opacity, ID_EDIT_DOTOPACITY_MIX);
    EXPECT_EQ(dialog.values().size, ID_EDIT_DOTSIZE_AUTO);
    EXPECT_EQ(dialog.values().style, ID_EDIT_DOTSTYLE_XLINES);
    EXPECT_EQ(dialog.values().color, -1);
    EXPECT_EQ(dialog.values().scheme, ID_EDIT_DOTSCHEME_SOLID);
}

TEST_F(ItemDialogsTest, CustomizeDotDefaultHasNeitherMixedNorAutomatic) {
    CustomizeItemValues values;
    values.scheme = ID_EDIT_DOTSCHEME_8COLORS;
    values.color = 0x00ff00;
    values.opacity = ID_EDIT_DOTOPACITY_255;
    values.style = ID_EDIT_DOTSTYLE_SQUARE;
    values.size = ID_EDIT_DOTSIZE_5;
    CustomizeItemDialog dialog(values, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Default Dots");
    // Seven schemes are offered for dots, against the two for triangles below.
    EXPECT_EQ(dialog.schemeList()->count(), 7);
    EXPECT_EQ(dialog.opacityList()->itemData(0).toInt(), ID_EDIT_DOTOPACITY_255);
    EXPECT_EQ(dialog.styleList()->itemData(0).toInt(), ID_EDIT_DOTSTYLE_SQUARE);
    // The default list begins at size 9, with no automatic entry before it.
    EXPECT_EQ(dialog.sizeList()->itemData(0).toInt(), ID_EDIT_DOTSIZE_9);
    EXPECT_EQ(dialog.sizeList()->currentData().toInt(), ID_EDIT_DOTSIZE_5);
    // The colour counts only for a solid colour.
    EXPECT_FALSE(dialog.colorButton()->isEnabled());
    dialog.schemeList()->setCurrentIndex(0);
    EXPECT_TRUE(dialog.colorButton()->isEnabled());
    SaveDialogScreenshot(&dialog, "customize_dot_default");
    // Cancel leaves the values as they were passed in.
    dialog.reject();
    EXPECT_EQ(dialog.values().scheme, ID_EDIT_DOTSCHEME_8COLORS);
}

TEST_F(ItemDialogsTest, CustomizeTrianglesHasNoStyleRowAndIsShorter) {
    CustomizeItemValues dots;
    dots.scheme = ID_EDIT_DOTSCHEME_SOLID;
    CustomizeItemDialog dotDialog(dots, nullptr);
    CustomizeItemValues triangles;
    triangles.kind = 2;
    triangles.scheme = ID_EDIT_LINESCHEME_INVERSE;
    triangles.opacity = ID_EDIT_LINEOPACITY_128;
    triangles.size = 12345;  // matches no item: no selection, unchanged by OK
    CustomizeItemDialog dialog(triangles, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Triangles");
    EXPECT_TRUE(dialog.styleList()->isHidden());
    EXPECT_EQ(data(dialog.schemeList()),
              (std::vector<int>{ID_EDIT_LINESCHEME_SOLID, ID_EDIT_LINESCHEME_INVERSE}));
    // A size that matches no entry leaves the list with no selection.
    EXPECT_EQ(dialog.sizeList()->currentIndex(), -1);
    // Hiding the style row makes the fixed-size dialog shorter than the dot dialog, which has that
    // row.
    EXPECT_LT(dialog.height(), dotDialog.height());
    SaveDialogScreenshot(&dialog, "customize_triangles");
    dialog.accept();
    EXPECT_EQ(dialog.values().size, 12345);
    EXPECT_EQ(dialog.values().opacity, ID_EDIT_LINEOPACITY_128);
}

TEST_F(ItemDialogsTest, DvItemsMapBothWaysAndOnlyFullSizeDvsdIsOffered) {
    // Each of the eight items converts to values and back to itself.
    for (int item = 0; item < 8; ++item) {
        int standard = 0, resolution = 0;
        DvFormatDialog::fromResolutionItem(item, &standard, &resolution);
        EXPECT_EQ(DvFormatDialog::resolutionItem(standard, resolution), item);
    }
    int standard = 0, resolution = 0;
    DvFormatDialog::fromResolutionItem(6, &standard, &resolution);  // PAL 180x144
    EXPECT_EQ(standard, 2001);
    EXPECT_EQ(resolution, 2014);

    // Traced: {2001, 2008, 2014} gives item 6 and format item 1, both disabled, so 4 and 0 are
    // shown. {1234, 99, 0} gives negative items, which fall back to 0 and 0. {2000, 2009, 2013}
    // gives item 1 and format item 2, both disabled, so 0 and 0.
    const struct {
        int standard, format, resolution, shownResolution, shownFormat;
    } cases[] = {
        {2000, 2007, 2012, 0, 0}, {2001, 2007, 2012, 4, 0}, {2001, 2008, 2014, 4, 0},
        {2000, 2009, 2013, 0, 0}, {1234, 99, 0, 0, 0},
    };
    for (const auto& c : cases) {
        DvFormatDialog dialog(c.standard, c.format, c.resolution, nullptr);
        EXPECT_EQ(dialog.resolutionList()->currentIndex(), c.shownResolution) << c.standard;
        EXPECT_EQ(dialog.formatList()->currentIndex(), c.shownFormat);
        auto* model = qobject_cast<QStandardItemModel*>(dialog.resolutionList()->model());
        // In every case only the two full-size entries, 0 and 4, stay enabled.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(model->item(i)->isEnabled(), i == 0 || i == 4);
    }
    DvFormatDialog dialog(2001, 2007, 2012, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "DV Format");
    SaveDialogScreenshot(&dialog, "dv_format");
    // Item 4 converts back to exactly the values passed in.
    dialog.accept();
    EXPECT_EQ(dialog.videoStandard(), 2001);
    EXPECT_EQ(dialog.resolution(), 2012);
    EXPECT_EQ(dialog.dvFormat(), 2007);
}

TEST_F(ItemDialogsTest, SignupResultsGiveTheirMessagesAndWhatIsStored) {
    const struct {
        int result;
        const char* key;
        MessageKind kind;
        bool store, close;
    } cases[] = {
        {0, "DLGEMAIL_MSG_INETFAIL", MessageKind::Warning, false, false},
        {1, "DLGEMAIL_MSG_ERROR", MessageKind::Warning, false, false},
        {2, "DLGEMAIL_MSG_INVALID", MessageKind::Warning, false, false},
        {3, "DLGEMAIL_MSG_SUBMITLIMIT", MessageKind::Warning, false, false},
        {4, "DLGEMAIL_MSG_REMOVED", MessageKind::Warning, true, false},
        {5, "DLGEMAIL_MSG_BOUNCED", MessageKind::Warning, true, false},
        {6, "DLGEMAIL_MSG_JUSTADDED", MessageKind::Information, true, false},
        {7, "DLGEMAIL_MSG_ALREADYADDED", MessageKind::Information, true, false},
        {8, "DLGEMAIL_MSG_OK", MessageKind::Information, true, true},
        {42, "DLGEMAIL_MSG_ERROR", MessageKind::Warning, false, false},
    };
    for (const auto& c : cases) {
        const SignupOutcome o = SignupOutcomeOf(c.result);
        EXPECT_STREQ(o.messageKey, c.key);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.store, c.store);
        EXPECT_EQ(o.close, c.close);
    }
}

TEST_F(ItemDialogsTest, SignupWaitsOnAWorkerAndKeepsTheDialogOpenUntilSuccess) {
    AppSettings settings;
    settings.emailAddress = "old@example.org";
    // The worker blocks in reply.get() until set_value, which holds the dialog in its waiting
    // state while the checks below run.
    std::promise<int> answer;
    std::shared_future<int> reply = answer.get_future().share();
    std::vector<std::string> sent;
    ScriptedMessageBoxes boxes;
    // Message boxes are recorded in boxes instead of being shown.
    const ScopedUiServices services(&boxes, nullptr, nullptr);
    {
        EmailSignupDialog dialog(settings, nullptr, [&](const std::string& address) {
            sent.push_back(address);
            return reply.get();
        });
        EXPECT_EQ(dialog.addressEdit()->text(), "old@example.org");
        SaveDialogScreenshot(&dialog, "email_signup");
        dialog.show();
        dialog.addressEdit()->setText(" me@example.org ");
        dialog.submitButton()->click();
        // While the server answers nothing the window is usable but waiting; Close cancels.
        EXPECT_TRUE(dialog.waiting());
        EXPECT_FALSE(dialog.addressEdit()->isEnabled());
        EXPECT_TRUE(dialog.closeButton()->isEnabled());
        EXPECT_EQ(dialog.submitButton()->text(), "Please wait...");
        // "Already added" stores the address but keeps the dialog open.
        answer.set_value(SignupAlreadyAdded);
        // The spy is made after set_value and still in time: the answer reaches onResult through a
        // queued call, which runs only once done.wait spins the event loop.
        QSignalSpy done(&dialog, &EmailSignupDialog::finishedSubmission);
        ASSERT_TRUE(done.wait(5000));
        // The surrounding spaces were trimmed before the address was sent.
        EXPECT_EQ(sent, (std::vector<std::string>{"me@example.org"}));
        EXPECT_EQ(boxes.shown, QStringList{"This email address is already signed up. Thank you!"});
        EXPECT_EQ(boxes.kinds, std::vector<MessageKind>{MessageKind::Information});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.addressEdit()->isEnabled());
        EXPECT_EQ(dialog.submitButton()->text(), "&Submit");
        EXPECT_EQ(settings.emailAddress, "me@example.org");
        EXPECT_EQ(settings.emailSent, 1);
        // Ticked and closed without another submission: the do-not-ask flag is stored.
        dialog.dontAskBox()->setChecked(true);
        // No request is running, so Close rejects at once.
        dialog.closeButton()->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Checked after the dialog's scope has ended, once done and the destructor have both written
    // the flag.
    EXPECT_EQ(settings.dontAskForEmail, 1);
}

TEST_F(ItemDialogsTest, SignupFailureStoresNothingAndSuccessCloses) {
    AppSettings settings;
    int next = SignupNoConnection;
    ScriptedMessageBoxes boxes;
    const ScopedUiServices services(&boxes, nullptr, nullptr);
    // The worker thread reads next. It is changed only between requests, after onResult has joined
    // the previous worker.
    EmailSignupDialog dialog(settings, nullptr, [&](const std::string&) { return next; });
    dialog.show();
    dialog.addressEdit()->setText("me@example.org");
    QSignalSpy done(&dialog, &EmailSignupDialog::finishedSubmission);
    dialog.submitButton()->click();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(settings.emailSent, 0);
    EXPECT_TRUE(settings.emailAddress.isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    // SignupOk both stores the address and closes the dialog.
    next = SignupOk;
    dialog.submitButton()->click();
    ASSERT_TRUE(done.wait(5000));
    EXPECT_EQ(settings.emailSent, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

// Where memory has run short no thread can be started for the request: the dialog says so and
// can be used again, and nothing is sent. In a process of its own, as one whose threads have
// ended keeps their stacks for new ones.
TEST_F(ItemDialogsTest, ASignupWithoutAThreadSaysSoAndSendsNothing) {
    // The threadsafe style re-executes the test binary for the child, which then runs only this
    // test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AppSettings settings;
            std::atomic<int> sent{0};
            ScriptedMessageBoxes boxes;
            const ScopedUiServices services(&boxes, nullptr, nullptr);
            EmailSignupDialog dialog(settings, nullptr, [&](const std::string&) {
                // Must stay 0, because this function runs only on a worker thread.
                ++sent;
                return SignupOk;
            });
            dialog.addressEdit()->setText("me@example.org");
            {
                // Less than one thread's stack.
                const AddressSpaceLimit limit(int64_t{4} << 20);
                dialog.submit();
            }
            // Told at once when no thread starts; a request that did start would be told
            // once its answer is handled.
            const bool answered = QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 5000);
            const bool usable = !dialog.waiting() && dialog.submitButton()->isEnabled();
            const bool told = boxes.shown == QStringList{"Out of memory!"} &&
                              boxes.kinds == std::vector<MessageKind>{MessageKind::Warning};
            std::exit(answered && usable && told && sent == 0 && settings.emailSent == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ItemDialogsTest, ATricklingSignupLeavesTheWindowResponsiveAndCloseCancelsIt) {
    // The sign-up script answers one byte every 200 ms, for twenty seconds.
    StandInReply trickle{200, {}, std::string(100, 'O')};
    trickle.trickleMs = 200;
    HttpStandIn server({trickle});
    InitHttpClient("Tavrolin Test Agent");
    // The previous sharing settings are kept so they can be put back, together with the HTTP
    // callback, after the dialog.
    const SharingSettings before = GetSharingSettings();
    SharingSettings sharing = before;
    sharing.signUpAddress = server.Url("/signup");
    SetSharingSettings(sharing);
    SetHttpGetCallback(HttpGetCallback);

    AppSettings settings;
    ScriptedMessageBoxes boxes;
    const ScopedUiServices services(&boxes, nullptr, nullptr);
    {
        EmailSignupDialog dialog(settings, nullptr);
        dialog.show();
        dialog.addressEdit()->setText("me@example.org");
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(50);
        dialog.submitButton()->click();
        // The interface thread goes on handling its events while the request runs.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return ticks >= 10 && server.Requests().size() == 1u; }, 5000));
        EXPECT_TRUE(dialog.waiting());

        QElapsedTimer clock;
        clock.start();
        // Close during a wait only cancels; the dialog hides when the cancelled worker's answer
        // reaches onResult.
        dialog.closeButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 3000));
        // This is far below the twenty seconds the full reply would take.
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    SetHttpGetCallback(nullptr);
    SetSharingSettings(before);
    // A cancelled request shows no message and stores nothing.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(settings.emailSent, 0);
}

}  // namespace
