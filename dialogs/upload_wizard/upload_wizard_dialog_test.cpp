#include "dialogs/upload_wizard/upload_wizard_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <future>

#include "dialogs/upload_wizard/upload_choices.h"
#include "dialogs/upload_wizard/upload_wizard_test_support.h"
#include "dialogs/wizard/wizard_test_support.h"
#include "engine/core/engine_callbacks.h"
#include "engine/document/layout_document.h"
#include "sharing/clients/upload_clients.h"
#include "sharing/http/http_client.h"
#include "sharing/settings/sharing_settings.h"
#include "tests/support/http_stand_in.h"
#include "tests/support/picture_files.h"
#include "ui/bridge/engine_callback_bridge.h"
#include "ui/bridge/engine_facade.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/bridge/sharing_services.h"
#include "ui/services/ui_services_test_support.h"
#include "ui/text/text_helpers.h"

namespace {

// Each case gives the enabled types and the stored one. A stored type that is enabled is kept (4
// and 1 with movies). Otherwise the search goes on from the stored type's position to the next
// enabled one, wrapping to the front: on stills, stored 5 sits on the third button, so the fourth
// gives 7; on videoMovies, stored 4 wraps round to the first, 1. A stored value matching no button
// (0, 99) starts from the first button, and no enabled type gives 0.
TEST(UploadChoices, TypeIsPickedCircularlyFromTheStoredOne) {
    // AVI, SWF, GIF, JPG, PNG
    const bool movies[5] = {true, true, true, false, false};
    const bool stills[5] = {false, false, false, true, true};
    const bool videoMovies[5] = {true, false, false, false, false};
    const bool none[5] = {false, false, false, false, false};
    const struct {
        const bool* enabled;
        int stored;
        int picked;
    } cases[] = {{movies, 4, 4},      {movies, 1, 1},      {movies, 0, 1}, {movies, 6, 1},
                 {stills, 5, 7},      {stills, 4, 7},      {stills, 6, 6}, {stills, 1, 7},
                 {videoMovies, 4, 1}, {videoMovies, 5, 1}, {none, 4, 0},   {movies, 99, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(PickUploadType(c.stored, c.enabled), c.picked) << c.stored;
}

// Results 0 to 8 each have a message key, and anything outside that range, 9 or -1, shows the
// generic error. LeadingSpeed reads only the digits at the start of a speed item, so a text that
// begins with a word gives 0. The estimates equal the bytes divided by a hundred times the speed:
// 1,000,000 / 3,300 ≈ 303.03 s. A zero speed gives no estimate at all.
TEST(UploadChoices, ResultsShowTheirMessagesAndSpeedsGiveEstimates) {
    const struct {
        int result;
        const char* key;
    } cases[] = {{0, "DLGUPLOADWIZARD_MSG_INETFAIL"},  {1, "DLGUPLOADWIZARD_MSG_FILE"},
                 {2, "DLGUPLOADWIZARD_MSG_ERROR"},     {3, "DLGUPLOADWIZARD_MSG_UNKNOWNRESPONSE"},
                 {4, "DLGUPLOADWIZARD_MSG_USERPASS"},  {5, "DLGUPLOADWIZARD_MSG_INVALID"},
                 {6, "DLGUPLOADWIZARD_MSG_OVERLIMIT"}, {7, "DLGUPLOADWIZARD_MSG_DUPLICATE"},
                 {8, "DLGUPLOADWIZARD_MSG_OK"},        {9, "DLGUPLOADWIZARD_MSG_ERROR"},
                 {-1, "DLGUPLOADWIZARD_MSG_ERROR"}};
    for (const auto& c : cases) EXPECT_STREQ(UploadResultKey(c.result), c.key) << c.result;

    EXPECT_EQ(LeadingSpeed(QStringLiteral("33K - 56K Modem")), 33);
    EXPECT_EQ(LeadingSpeed(QStringLiteral("1544K - T1")), 1544);
    EXPECT_EQ(LeadingSpeed(QStringLiteral("Modem 56K")), 0);
    EXPECT_EQ(LeadingSpeed(QString()), 0);
    EXPECT_NEAR(*EstimateSendSeconds(1000000, 33), 303.03, 0.01);
    EXPECT_NEAR(*EstimateSendSeconds(1000000, 512), 19.53, 0.01);
    EXPECT_NEAR(*EstimateSendSeconds(5000000000LL, 512), 97656.25, 0.01);  // beyond 32 bits
    EXPECT_FALSE(EstimateSendSeconds(1000000, 0).has_value());
}

// Member order matters: the fake engine is built before m_scope installs it, and the boxes and
// launcher before m_services installs them. wizard is declared last, so it is destroyed first,
// while the host and services it uses still exist.
class UploadWizardTest : public ::testing::Test {
protected:
    UploadWizardTest() : m_scope(engine), m_services(&boxes, nullptr, &launcher) {
        // One morph of type 0, and a layout path whose name becomes my.morph. Texts missing from
        // this table come back as their keys, which is why expected strings hold keys such as
        // URL_HOME_DISPLAY.
        engine.morphTypes = {0};
        engine.layoutPath = "/home/me/my.morph.tvl";
        engine.texts = {
            {"UNITS_SEP", ","},
            {"UNITS_BYTES", "bytes"},
            {"UNITS_MINUTE", "min"},
            {"UNITS_SECOND", "sec"},
            {"UNITS_HOUR", "hr"},
            {"UNITS_DECSEP", "."},
            {"DLGUPLOADWIZARD_SEND_SPEED_1", "33K - 56K Modem"},
            {"DLGUPLOADWIZARD_SEND_SPEED_7", "512K - Cable, ADSL, SDSL"},
            {"DLGUPLOADWIZARD_SEND_SPEED_9", "1544K - T1"},
            {"DLGUPLOADWIZARD_WEBSITE_SIGNUP_TAVROLIN", "https://gallery.example/join"}};
    }
    // The default uploader records each job, fills all four outputs and returns whatever
    // uploadResult holds when it runs. It runs on the worker thread, so jobs is read only after
    // waitForWorker. make() replaces any earlier dialog, so host settings changed before the call
    // are the ones the new pages load.
    void make(Uploader uploader = nullptr) {
        if (!uploader)
            uploader = [this](const UploadJob& job, UploadOutputs* out) {
                jobs.push_back(job);
                out->pageAddress = "http://gallery.example/view.php?a=587&i=7";
                out->fileAddress = "http://gallery.example/anim/7.swf";
                out->htmlTag = "<embed>";
                out->forumCode = "[URL]x[/URL]";
                return uploadResult;
            };
        wizard = std::make_unique<UploadWizardDialog>(host, uploader);
    }
    // qWaitFor keeps the event loop running, so the worker's completion reaches the dialog before
    // the check passes; after five seconds the test fails instead of hanging.
    void waitForWorker() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !wizard->workerRunning(); }, 5000));
    }
    // Records each address instead of opening it, and reports success.
    struct Launcher : UrlLauncher {
        QStringList opened;
        bool launch(const QString& url) override {
            opened << url;
            return true;
        }
    };

    FakeEngineApi engine;
    ScopedEngineApi m_scope;
    ScriptedMessageBoxes boxes;
    Launcher launcher;
    ScopedUiServices m_services;
    FakeSharingHost host;
    std::vector<UploadJob> jobs;
    // Read by the default uploader at upload time, so a test may change it between sends.
    int uploadResult = UploadOk;
    std::unique_ptr<UploadWizardDialog> wizard;
};

// The gallery starts on its default type, with a title built from the layout name. Choosing the
// video site disables the types it does not take, marks them with the not-supported text and moves
// the choice to a type it takes. Each site keeps its own type, so going back to the gallery brings
// back 4.
TEST_F(UploadWizardTest, TypesFollowTheSiteAndTheFirstMorph) {
    make();
    UploadWizardInfoPage& info = wizard->infoPage();
    EXPECT_EQ(info.selectedType(), 4);  // the gallery's default
    EXPECT_EQ(info.title(), QStringLiteral("my.morph - URL_HOME_DISPLAY"));
    wizard->websitePage().siteButton(UploadSiteVideo)->click();
    EXPECT_EQ(info.selectedType(), 1);
    EXPECT_FALSE(info.typeButton(4)->isEnabled());
    EXPECT_FALSE(info.typeButton(5)->isEnabled());
    EXPECT_TRUE(info.typeButton(4)->text().endsWith("DLGUPLOADWIZARD_INFO_NOTSUPPORTED"));
    EXPECT_FALSE(info.typeButton(1)->text().endsWith("DLGUPLOADWIZARD_INFO_NOTSUPPORTED"));
    info.typeButton(1)->click();
    wizard->websitePage().siteButton(UploadSiteGallery)->click();
    EXPECT_EQ(info.selectedType(), 4);  // the gallery's own type came back

    // A photo mix offers only stills; a stored GIF falls to JPEG; the video site takes none.
    engine.morphTypes = {3};
    // Stored types per site: 5 for the gallery, 1 for the others; the gallery is the selected
    // site.
    host.values.uploadType = {5, 1, 1};
    host.values.uploadWebsite = 0;
    // A fresh dialog reads the changed morph type and settings.
    make();
    UploadWizardInfoPage& mix = wizard->infoPage();
    EXPECT_TRUE(mix.typeButton(1)->isHidden());
    EXPECT_FALSE(mix.typeButton(7)->isHidden());
    EXPECT_EQ(mix.selectedType(), 7);
    EXPECT_EQ(mix.typeNote()->text(),
              QStringLiteral("DLGUPLOADWIZARD_INFO_TYPENOTE_TAVROLIN_COMPOSITE"));
    wizard->websitePage().siteButton(UploadSiteVideo)->click();
    // No type is enabled on the video site, so nothing is checked and Next stays disabled on the
    // info step.
    EXPECT_EQ(mix.selectedType(), 0);
    wizard->nextButton()->click();
    EXPECT_EQ(wizard->currentStep(), UploadWizardDialog::StepInfo);
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
}

// Each site's user name, password, anonymous flag and remember flag sit at that site's index in
// the host's settings. Ticking anonymous only disables the fields and blanks what userName() and
// password() report, so the gallery's password is still in its field after a trip to another site.
TEST_F(UploadWizardTest, AccountsAreKeptPerSiteAndForgottenWithoutRemember) {
    host.values.uploadUserName = {"galleryme", "videome", "photome"};
    host.values.uploadPassword = {"g-pass", "v-pass", "p-pass"};
    host.values.uploadRememberPassword = {1, 0, 1};
    host.keyringKeepsPasswords = false;
    make();
    UploadWizardWebsitePage& site = wizard->websitePage();
    // The host cannot keep passwords, so the note about that is shown.
    EXPECT_FALSE(site.keyringNote()->isHidden());
    EXPECT_EQ(site.userEdit()->text(), QStringLiteral("galleryme"));
    site.anonymousBox()->click();
    EXPECT_FALSE(site.userEdit()->isEnabled());
    EXPECT_FALSE(site.rememberBox()->isEnabled());
    EXPECT_TRUE(site.userName().isEmpty());
    EXPECT_TRUE(site.password().isEmpty());
    // Switching site stores the gallery's account with anonymous set and loads the photo host's
    // account; only the gallery offers anonymous.
    site.siteButton(UploadSitePhotoHost)->click();
    EXPECT_TRUE(site.anonymousBox()->isHidden());
    EXPECT_TRUE(site.userEdit()->isEnabled());
    EXPECT_EQ(site.userEdit()->text(), QStringLiteral("photome"));
    EXPECT_EQ(site.passwordEdit()->echoMode(), QLineEdit::Password);
    site.siteButton(UploadSiteGallery)->click();
    EXPECT_TRUE(site.anonymousBox()->isChecked());
    EXPECT_EQ(site.passwordEdit()->text(), QStringLiteral("g-pass"));

    // The sign-up link opens the site's own page.
    emit site.signUpLink()->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(launcher.opened, QStringList{"https://gallery.example/join"});

    // Closing and destroying the dialog writes the settings back. The video site, with remember
    // off, loses both its name and its password, while the photo host keeps its password.
    wizard->reject();
    wizard.reset();
    EXPECT_EQ(host.values.uploadUserName[0], QStringLiteral("galleryme"));
    EXPECT_EQ(host.values.uploadAnonymous[0], 1);
    EXPECT_TRUE(host.values.uploadUserName[1].isEmpty());
    EXPECT_TRUE(host.values.uploadPassword[1].isEmpty());
    EXPECT_EQ(host.values.uploadPassword[2], QStringLiteral("p-pass"));
}

// A render is reused only when both the output type and the codec match the last successful
// render. A thumbnail is written beside the file, with .thm appended, only when one is asked for.
TEST_F(UploadWizardTest, OneRenderPerTypeAndCodecWithTheGalleryThumbnail) {
    make();
    // Type 0 is no type and renders nothing.
    EXPECT_EQ(wizard->renderUpload(0, false), 0);
    EXPECT_EQ(wizard->renderUpload(4, true), 1);
    // The same type again does not make the host render a second time.
    EXPECT_EQ(wizard->renderUpload(4, true), 1);
    EXPECT_EQ(host.renders, 1);
    EXPECT_EQ(host.thumbnails, 1);
    EXPECT_TRUE(QFile::exists(wizard->renderedFile() + ".thm"));
    EXPECT_EQ(wizard->renderUpload(5, false), 1);
    EXPECT_EQ(host.renders, 2);
    EXPECT_EQ(wizard->renderedType(), 5);

    // Compressed AVI without stored settings asks each time; a cancel renders nothing.
    EXPECT_EQ(wizard->renderUpload(1, false), 0);
    EXPECT_EQ(host.codecAsked, 1);
    // Each request still asks for a codec. The first answer renders, the identical second answer
    // reuses that render, and the changed third answer renders again, so renders goes to 3 and
    // then 4.
    host.codecAnswers = {"x264|1|2|3", "x264|1|2|3", "x264|9|2|3"};
    EXPECT_EQ(wizard->renderUpload(1, false), 1);
    EXPECT_EQ(host.lastCodec, "x264|1|2|3");
    EXPECT_EQ(wizard->renderUpload(1, false), 1);
    EXPECT_EQ(host.renders, 3);
    EXPECT_EQ(wizard->renderUpload(1, false), 1);
    EXPECT_EQ(host.renders, 4);
    // With a codec stored for the layout nothing is asked, so codecAsked stays at 4: the cancel
    // plus the three answers.
    host.storedLayoutCodec = "stored|0|0|0";
    EXPECT_EQ(wizard->renderUpload(1, false), 1);
    EXPECT_EQ(host.lastCodec, "stored|0|0|0");
    EXPECT_EQ(host.codecAsked, 4);

    host.renderResult = 0;  // failed or cancelled: the next request renders again
    EXPECT_EQ(wizard->renderUpload(4, false), 0);
    // A failed render clears the remembered type, so a later request cannot reuse an old file.
    EXPECT_EQ(wizard->renderedType(), 0);

    // A thumbnail that cannot be written (the host has said why) stops the upload too.
    host.renderResult = 1;
    host.thumbnailWrites = false;
    EXPECT_EQ(wizard->renderUpload(4, true), 0);
    EXPECT_EQ(wizard->renderedType(), 0);
}

// A small file at a fast speed takes less than a second, which whole seconds would show as 0.
TEST_F(UploadWizardTest, TheEstimateBelowAMinuteShowsTenthsOfASecond) {
    struct Case {
        long long bytes;
        int speedItem;
        const char* estimate;
    };
    // Speed items are indexed from 0, while their text keys count from 1, so item 8 is the SPEED_9
    // text, 1544. That gives 74,339 / 154,400 ≈ 0.48 s, shown as 0.5 sec. Item 6 at 512 gives
    // 19.53, shown as 19.5 sec, and item 0 at 33 gives 303 s, shown as 5 min 3 sec.
    const Case cases[] = {
        {74339, 8, "0.5 sec"}, {1000000, 6, "19.5 sec"}, {1000000, 0, "5 min 3 sec"}};
    for (const Case& c : cases) {
        // The render size is set before make() and the two Next clicks, because the file is
        // rendered on leaving the info step and its size feeds the estimate.
        host.renderBytes = c.bytes;
        make();
        wizard->show();
        wizard->nextButton()->click();
        wizard->nextButton()->click();
        ASSERT_EQ(wizard->currentStep(), UploadWizardDialog::StepSend);
        WizardSendPage& send = wizard->sendPage();
        send.speedList()->setCurrentIndex(c.speedItem);
        EXPECT_EQ(send.estimateLabel()->text(), QStringLiteral("DLGUPLOADWIZARD_SEND_ESTIMATED") +
                                                    QString::fromLatin1(c.estimate))
            << c.bytes;
    }
}

// The uploader blocks on the promise, which keeps the worker thread busy while the test checks
// what the dialog allows during a send.
TEST_F(UploadWizardTest, TheWizardWaitsForItsUploadThreadAndLetsAFailureBeRetried) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    uploadResult = UploadBadLogin;
    make([&](const UploadJob& job, UploadOutputs*) {
        released.wait();
        jobs.push_back(job);
        return uploadResult;
    });
    host.renderBytes = 1000000;
    wizard->show();
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    ASSERT_EQ(wizard->currentStep(), UploadWizardDialog::StepSend);
    WizardSendPage& send = wizard->sendPage();
    // Next stays disabled on the send page until an upload has succeeded.
    EXPECT_FALSE(wizard->nextButton()->isEnabled());
    EXPECT_EQ(send.sizeLabel()->text(),
              QStringLiteral("DLGUPLOADWIZARD_SEND_FILESIZE1,000,000 bytes"));
    send.speedList()->setCurrentIndex(0);
    EXPECT_EQ(send.estimateLabel()->text(),
              QStringLiteral("DLGUPLOADWIZARD_SEND_ESTIMATED5 min 3 sec"));
    // An item whose text starts with no digits has no speed, so the estimate shows a dash.
    // Switching to item 1 and back makes the list report a change, which setting the same index
    // again would not.
    send.speedList()->setItemText(0, QStringLiteral("fast"));
    send.speedList()->setCurrentIndex(1);
    send.speedList()->setCurrentIndex(0);
    EXPECT_EQ(send.estimateLabel()->text(), QStringLiteral("DLGUPLOADWIZARD_SEND_ESTIMATED-"));
    send.speedList()->setCurrentIndex(6);

    send.sendButton()->click();
    EXPECT_TRUE(wizard->workerRunning());
    EXPECT_FALSE(send.sendButton()->isEnabled());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    // Cancel stays offered; ending the dialog otherwise waits for the worker.
    EXPECT_TRUE(wizard->cancelButton()->isEnabled());
    // The dialog stays visible, because its worker has not finished.
    wizard->done(QDialog::Accepted);
    EXPECT_TRUE(wizard->isVisible());
    // Releasing the uploader lets the bad-login result come back: its message is shown, and the
    // page stays on Send with every button usable again for a retry.
    release.set_value();
    waitForWorker();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].site, UploadSiteGallery);
    EXPECT_EQ(jobs[0].outputType, 4);
    EXPECT_EQ(jobs[0].title, "my.morph - URL_HOME_DISPLAY");
    EXPECT_EQ(boxes.shown, QStringList{"DLGUPLOADWIZARD_MSG_USERPASS"});
    EXPECT_EQ(wizard->currentStep(), UploadWizardDialog::StepSend);
    EXPECT_TRUE(send.sendButton()->isEnabled());
    EXPECT_TRUE(wizard->backButton()->isEnabled());
    EXPECT_TRUE(wizard->cancelButton()->isEnabled());

    // The uploader reads uploadResult when it runs, so the retry succeeds and moves to the links
    // page, where only Finish is left to press.
    uploadResult = UploadOk;
    send.sendButton()->click();
    waitForWorker();
    EXPECT_EQ(wizard->currentStep(), UploadWizardDialog::StepUrls);
    EXPECT_TRUE(wizard->cancelButton()->isHidden());
    EXPECT_FALSE(wizard->backButton()->isEnabled());
    EXPECT_EQ(wizard->nextButton()->text(), QStringLiteral("DLGWIZARD_FINISH"));
}

// The default uploader's outputs fill the link boxes. Focusing a box copies its text and selects
// all of it, and the page link opens only addresses with an http or https scheme and a host.
TEST_F(UploadWizardTest, LinksCopyOnFocusAndOnlyWebAddressesOpen) {
    make();
    wizard->show();
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    wizard->sendPage().sendButton()->click();
    waitForWorker();
    UploadWizardUrlsPage& urls = wizard->urlsPage();
    EXPECT_EQ(urls.box(0)->text(), QStringLiteral("http://gallery.example/view.php?a=587&i=7"));
    EXPECT_EQ(urls.box(2)->text(), QStringLiteral("<embed>"));
    urls.box(2)->setFocus();
    // Lets the zero-delay timer run, which selects the text again after focus arrives.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<embed>"));
    EXPECT_EQ(urls.box(2)->selectedText(), QStringLiteral("<embed>"));
    urls.openPageAddress();
    EXPECT_EQ(launcher.opened, QStringList{"http://gallery.example/view.php?a=587&i=7"});
    launcher.opened.clear();
    // Each address is set as the page address. None has a web scheme with a host, so nothing
    // reaches the launcher.
    for (const char* address :
         {"file:///etc/passwd", "mailto:a@b.example", "javascript:x()", "/usr/bin/xterm"}) {
        urls.setTexts(QString::fromLatin1(address), {}, {}, {});
        urls.openPageAddress();
    }
    EXPECT_TRUE(launcher.opened.isEmpty());
}

// The whole road of an upload against a local stand-in for the gallery.
TEST(UploadWizardEndToEnd, GalleryUploadShowsTheLinksTheReplyGives) {
    // A real engine session with a two-picture layout built from freshly written PNG files; the
    // layout's size later appears in the expected HTML tag.
    EnglishEngineSession session;
    ScratchFolder folder("upload_wizard_e2e");
    const std::string first = WriteTestPng(folder / "a.png", 80, 60, 0xFF0000);
    const std::string second = WriteTestPng(folder / "b.png", 80, 60, 0x00FF00);
    const std::string xml = "<?xml version=\"1.0\"?><ilos_tavrolin_layout><morphs><morph pic1=\"" +
                            first + "\" pic2=\"" + second + "\"/></morphs></ilos_tavrolin_layout>";
    ASSERT_EQ(TheEngine().OpenLayoutFromText(xml.c_str()), 0);
    int width = 0, height = 0;
    TheEngine().GetLayoutSize(&width, &height);

    ScriptedMessageBoxes boxes;
    ScopedUiServices services(&boxes, nullptr, nullptr);
    HttpStandIn server({{200, {}, "OK\n4711\n"}});
    const SharingSettings saved = GetSharingSettings();
    SharingSettings settings = saved;
    settings.galleryAddress = server.Url("");
    SetSharingSettings(settings);
    EngineCallbackBridge bridge(nullptr);
    InstallEngineCallbacks(&bridge);
    InstallHttpTransport(bridge);

    FakeSharingHost host;
    // The gallery upload is anonymous, so no login is tested and exactly one request is sent.
    host.values.uploadAnonymous[0] = 1;
    host.keyringKeepsPasswords = false;  // the screenshot shows the page's note
    {
        UploadWizardDialog wizard(host);
        wizard.show();
        KeepScreenshot(&wizard, QStringLiteral("upload_0_website"));
        wizard.nextButton()->click();
        // Type 5 gives links to a .gif file, as the expectations below show.
        wizard.infoPage().typeButton(5)->click();
        KeepScreenshot(&wizard, QStringLiteral("upload_1_info"));
        wizard.nextButton()->click();
        wizard.sendPage().sendButton()->click();
        KeepScreenshot(&wizard, QStringLiteral("upload_2_sending"));
        // A minute: a limit that only a broken run reaches, on a machine however busy.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !wizard.workerRunning(); }, 60000));
        // On failure, the message boxes shown are printed to explain why the links page was not
        // reached.
        ASSERT_EQ(wizard.currentStep(), UploadWizardDialog::StepUrls)
            << boxes.shown.join('|').toStdString();
        KeepScreenshot(&wizard, QStringLiteral("upload_3_links"));
        const QString base = QString::fromStdString(server.Url(""));
        UploadWizardUrlsPage& urls = wizard.urlsPage();
        const QString home = LookupText("URL_HOME_UPLOADWIZARD");
        EXPECT_EQ(urls.box(0)->text(), base + "/view.php?a=587&i=4711");
        EXPECT_EQ(urls.box(1)->text(), base + "/anim/4711.gif");
        EXPECT_EQ(urls.box(2)->text(),
                  QStringLiteral("<a href=\"%4\"><img src=\"%1/anim/4711.gif\" "
                                 "width=\"%2\" height=\"%3\" border=\"0\" alt=\"\"></a>")
                      .arg(base)
                      .arg(width)
                      .arg(height)
                      .arg(home));
        EXPECT_EQ(urls.box(3)->text(),
                  QStringLiteral("[URL=%2][IMG]%1/anim/4711.gif[/IMG][/URL]").arg(base, home));
        // Only the success message is shown.
        EXPECT_EQ(boxes.shown.size(), 1);
        EXPECT_TRUE(boxes.shown[0].startsWith(QStringLiteral("Morph uploaded successfully.")));
    }
    const std::vector<StandInRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);  // an anonymous upload sends no login test
    EXPECT_EQ(requests[0].target, "/upload.php");
    DetachEngineCallbacks();
    SetSharingSettings(saved);
    TheEngine().CloseLayout();
}

TEST_F(UploadWizardTest, CancelWhileATricklingUploadRunsEndsItAndClosesWithNoMessage) {
    // The site answers one byte every 200 ms, for twenty seconds.
    StandInReply trickle{200, {}, std::string(100, 'x')};
    trickle.trickleMs = 200;
    HttpStandIn server({trickle});
    InitHttpClient("Tavrolin Test Agent");
    const std::string url = server.Url("/upload.php");
    make([&](const UploadJob&, UploadOutputs*) {
        const HttpResult reply = HttpGetRequest(url.c_str(), HttpDefaultWaitMs, 64);
        return reply.status == 200 ? UploadOk : UploadNoConnection;
    });
    host.renderBytes = 1000;
    wizard->show();
    wizard->nextButton()->click();
    wizard->nextButton()->click();
    ASSERT_EQ(wizard->currentStep(), UploadWizardDialog::StepSend);
    wizard->sendPage().sendButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Requests().size() == 1; }, 5000));
    EXPECT_TRUE(wizard->workerRunning());

    QElapsedTimer clock;
    clock.start();
    // Cancel is disabled at once, so it cannot be pressed twice. The dialog must close within
    // three seconds, far short of the twenty the reply takes, so the transfer is cut off rather
    // than waited out, and no failure message appears.
    wizard->cancelButton()->click();
    EXPECT_FALSE(wizard->cancelButton()->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wizard->isVisible(); }, 3000));
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_FALSE(wizard->workerRunning());
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_TRUE(boxes.shown.isEmpty());
}

}  // namespace
