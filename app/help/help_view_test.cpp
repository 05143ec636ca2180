/*
 * Tests the help panes from the link rules up to the main frame. HelpFolders builds a temporary
 * data folder so the link classifier has real files to resolve. Table-driven cases then check
 * which links become program commands, page loads, sample openings, external addresses or nothing.
 * A recording host and a recording URL launcher take the frame's place, to show what a HelpView
 * hands on when a link is followed and when it does so. The fixture tests run the same links
 * through a MainFrame over FrameFakeEngine, checking the layout-busy flag, pane placement, the
 * startup-tutorial setting and two screenshots.
 */
#include "app/help/help_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <algorithm>

#include "app/frame/frame_test_support.h"
#include "app/frame/main_frame.h"
#include "app/help/frame_help_host.h"
#include "app/workspace/window_rules.h"
#include "tests/support/screenshot_folder.h"
#include "ui/commands/command_ids.h"
#include "ui/settings/password_store.h"

namespace {

// ASSERT_TRUE in a helper returns only from this helper, so a file that cannot be opened fails the
// test while the caller goes on with the file missing.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A data folder of its own: html/ with the three pages, Samples/ with two layouts, a layout
// outside both and a link inside Samples that leads out.
class HelpFolders {
public:
    // dir.path() is usable here because members are built before the constructor body runs, and
    // the folder with all its files is removed when the object is destroyed. Each page's body
    // holds its own file name, which lets a test tell which page is shown.
    HelpFolders() {
        const QString root = dir.path();
        QDir(root).mkpath(QStringLiteral("html"));
        QDir(root).mkpath(QStringLiteral("Samples"));
        for (const char* page : {"tutorial.html", "faq.html", "help.html"})
            WriteFile(root + QStringLiteral("/html/") + page,
                      QByteArray("<html><body><p>") + page + "</p></body></html>");
        WriteFile(root + QStringLiteral("/html/style.css"), "p { color: black; }");
        WriteFile(root + QStringLiteral("/Samples/Cat Face.tvl"), "<layout/>");
        WriteFile(root + QStringLiteral("/Samples/a.tvl"), "<layout/>");
        WriteFile(root + QStringLiteral("/secret.tvl"), "<layout/>");
        WriteFile(root + QStringLiteral("/secret.css"), "p { color: red; }");
        // Where symbolic links are supported, Samples/out.tvl points at a file outside Samples, so
        // a name that looks inside the folder resolves outside it.
        QFile::link(root + QStringLiteral("/secret.tvl"),
                    root + QStringLiteral("/Samples/out.tvl"));
    }
    QString html() const { return dir.path() + QStringLiteral("/html"); }
    QString samples() const { return dir.path() + QStringLiteral("/Samples"); }
    QUrl page(const char* name) const {
        return QUrl::fromLocalFile(html() + QLatin1Char('/') + QLatin1String(name));
    }
    // canonicalFilePath follows links and is empty for a file that does not exist, so it matches
    // what a resolved sample path looks like, and the empty `{}` paths in the table match the
    // cases that resolve to nothing.
    QString canonical(const QString& relative) const {
        return QFileInfo(dir.path() + QLatin1Char('/') + relative).canonicalFilePath();
    }

    QTemporaryDir dir;
};

// Each case gives the page the link was clicked on (its URL and the pane's page name), the link,
// and the expected kind, command id and resolved sample path. Fields that do not apply stay 0 or
// empty.
TEST(HelpLinkClassifierTest, LinksFromTheProgramsPages) {
    HelpFolders folders;
    const HelpLinkClassifier classifier(folders.html(), folders.samples(),
                                        QStringLiteral("gallery.tavrolin.example"));
    const QUrl faq = folders.page("faq.html");
    const QUrl tutorial = folders.page("tutorial.html");
    // Per the table, a link to the pane's own page shows it, while links to other help pages
    // become the command for their pane, matched regardless of letter case as HELP.HTML shows. A
    // sample name is percent-decoded once, so Cat%20Face.tvl finds Cat Face.tvl but %252E%252E
    // only becomes %2E%2E and is ignored. Encoded separators, the symbolic link out.tvl, a missing
    // file and an empty name are ignored too.
    struct Case {
        QUrl source;
        const char* pageName;
        const char* link;
        HelpLinkKind kind;
        int command;
        QString path;
    } cases[] = {
        // The pane's own page reloads; other pages of the help open their panes.
        {tutorial, "tutorial.html", "tutorial.html", HelpLinkKind::ShowPage, 0, {}},
        {faq, "faq.html", "tutorial.html", HelpLinkKind::Command, ID_HELP_TUTORIAL, {}},
        {faq, "faq.html", "HELP.HTML", HelpLinkKind::Command, ID_HELP_HELP, {}},
        {tutorial, "tutorial.html", "faq.html", HelpLinkKind::Command, ID_HELP_FAQ, {}},
        {faq,
         "faq.html",
         "https://forums.tavrolin.example/forums.php",
         HelpLinkKind::Command,
         ID_HELP_FORUMS,
         {}},
        // The gallery host exactly: a longer or shorter name is an ordinary address.
        {faq,
         "faq.html",
         "https://gallery.tavrolin.example/x",
         HelpLinkKind::Command,
         ID_SHARE_GALLERY,
         {}},
        {faq, "faq.html", "https://gallery.tavrolin.example.evil/x", HelpLinkKind::External, 0, {}},
        {faq, "faq.html", "https://tavrolin.example/x", HelpLinkKind::External, 0, {}},
        // Samples: a single name inside the samples folder, decoded once.
        {faq, "faq.html", "tavrolin:///!sample/a.tvl", HelpLinkKind::OpenSample, 0,
         folders.canonical("Samples/a.tvl")},
        {faq, "faq.html", "tavrolin:///!sample/Cat%20Face.tvl", HelpLinkKind::OpenSample, 0,
         folders.canonical("Samples/Cat Face.tvl")},
        {faq, "faq.html", "tavrolin:///!sample/..%2Fsecret.tvl", HelpLinkKind::Ignore, 0, {}},
        {faq, "faq.html", "tavrolin:///!sample/%2E%2E", HelpLinkKind::Ignore, 0, {}},
        {faq, "faq.html", "tavrolin:///!sample/..%5Csecret.tvl", HelpLinkKind::Ignore, 0, {}},
        {faq,
         "faq.html",
         "tavrolin:///!sample/%252E%252E%252Fsecret.tvl",
         HelpLinkKind::Ignore,
         0,
         {}},
        {faq, "faq.html", "tavrolin:///!sample/out.tvl", HelpLinkKind::Ignore, 0, {}},
        {faq, "faq.html", "tavrolin:///!sample/missing.tvl", HelpLinkKind::Ignore, 0, {}},
        {faq, "faq.html", "tavrolin:///!sample//", HelpLinkKind::Ignore, 0, {}},
        // Forms, scripts, files outside the help and unknown schemes.
        {tutorial,
         "tutorial.html",
         "tavrolin:///!parseform/showtutorial?showtut=on",
         HelpLinkKind::ParseForm,
         0,
         {}},
        {faq, "faq.html", "javascript:alert(1)", HelpLinkKind::Ignore, 0, {}},
        {faq, "faq.html", "style.css", HelpLinkKind::ShowPage, 0, {}},
        {faq, "faq.html", "../secret.css", HelpLinkKind::Ignore, 0, {}},
        {faq, "faq.html", "file:///etc/passwd", HelpLinkKind::Ignore, 0, {}},
        {faq, "faq.html", "ftp://example.com/x", HelpLinkKind::Ignore, 0, {}},
        {faq, "faq.html", "mailto:someone@example.com", HelpLinkKind::External, 0, {}},
        // A page from anywhere else runs no program command.
        {QUrl(QStringLiteral("https://example.com/page.html")),
         "faq.html",
         "tavrolin:///!sample/a.tvl",
         HelpLinkKind::Ignore,
         0,
         {}},
        {QUrl::fromLocalFile(folders.dir.path() + QStringLiteral("/secret.css")),
         "faq.html",
         "tutorial.html",
         HelpLinkKind::Ignore,
         0,
         {}},
        {QUrl(QStringLiteral("https://example.com/page.html")),
         "faq.html",
         "https://example.com/other",
         HelpLinkKind::External,
         0,
         {}},
    };
    // The link is streamed into each failure message so a failing row can be found, and the kind
    // is compared as an int so it prints as a number.
    for (const Case& c : cases) {
        const HelpLinkAction action = classifier.classify(c.source, QString::fromLatin1(c.pageName),
                                                          QUrl(QString::fromLatin1(c.link)));
        EXPECT_EQ(static_cast<int>(action.kind), static_cast<int>(c.kind)) << c.link;
        EXPECT_EQ(action.command, c.command) << c.link;
        EXPECT_EQ(action.path, c.path) << c.link;
    }
    // The table has no room for form fields, so the one ParseForm case is checked again here: the
    // path after parseform becomes the argument, and the query becomes name-value pairs.
    const HelpLinkAction form =
        classifier.classify(tutorial, QStringLiteral("tutorial.html"),
                            QUrl(QStringLiteral("tavrolin:///!parseform/showtutorial?showtut=on")));
    EXPECT_EQ(form.argument, QStringLiteral("showtutorial"));
    EXPECT_EQ(form.form.at(QStringLiteral("showtut")), QStringLiteral("on"));
}

// Per the table, '+' and %20 both become a space and hex digits match in either case. A later
// duplicate name replaces an earlier one, and a '%' with one hex digit yields that digit's value
// (%4g gives byte 4, then g). Decoded bytes are read as UTF-8, a piece without '=' is stored under
// an empty name, and decoding runs once, so %2541 gives %41.
TEST(HelpLinkClassifierTest, FormDataDecoding) {
    struct Case {
        const char* data;
        const char* name;
        const char* value;
    } cases[] = {
        {"showtut=on", "showtut", "on"},
        {"a=1&showtut=off&showtut=on", "showtut", "on"},
        {"q=a+b%20c", "q", "a b c"},
        {"q=%41%4a%4A", "q", "AJJ"},
        {"q=%4", "q", "\x04"},
        {"q=%4g", "q", "\x04g"},
        {"q=%%41", "q", "A"},  // the first "%" has no digits: a 0 byte, then "%41"
        {"q=%C3%A9", "q", "\xC3\xA9"},
        {"q=%2541", "q", "%41"},
        {"novalue", "", "novalue"},
        {"e=", "e", ""},
    };
    for (const Case& c : cases) {
        const auto fields = ParseFormData(QString::fromLatin1(c.data));
        const auto found = fields.find(QString::fromLatin1(c.name));
        // ASSERT ends the test at the first missing field, so the end iterator is never
        // dereferenced.
        ASSERT_NE(found, fields.end()) << c.data;
        QString expected = QString::fromUtf8(c.value);
        // A C string in the table cannot carry a 0 byte inside it, so the expected value for this
        // case, a 0 character followed by A, is built here.
        if (std::string(c.data) == "q=%%41") expected = QString(QChar(0)) + QStringLiteral("A");
        EXPECT_EQ(found->second, expected) << c.data;
    }
    // Empty input gives no fields at all, not one field under an empty name.
    EXPECT_TRUE(ParseFormData(QString()).empty());
}

// Stands in for the frame: it records each command id and sample path it is given, reports every
// sample as opened, and keeps the startup-tutorial flag in a plain field that starts true.
class RecordingHelpHost : public HelpViewHost {
public:
    std::vector<int> commands;
    std::vector<QString> samples;
    bool show = true;
    void sendHelpCommand(int id) override { commands.push_back(id); }
    bool openSampleLayout(const QString& path) override {
        samples.push_back(path);
        return true;
    }
    bool showTutorialAtStart() const override { return show; }
    void setShowTutorialAtStart(bool value) override { show = value; }
};

// The view is given only the html folder, so pages and resources must come from there, and link
// actions must reach the host after followLink returns.
TEST(HelpViewTest, ShowsOnlyHelpFilesAndLoadsNoOutsideResource) {
    HelpFolders folders;
    const HelpLinkClassifier classifier(folders.html(), folders.samples(), QString());
    auto host = std::make_shared<RecordingHelpHost>();
    HelpView view(QStringLiteral("faq.html"), folders.html(), classifier, host);
    HelpBrowser* browser = view.browser();
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("faq.html")));
    EXPECT_TRUE(
        browser->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("style.css")))
            .isValid());
    // A path climbing out of html, a file URL, a web address and a data URL must each give an
    // invalid resource, while style.css beside the page loads.
    for (const char* outside :
         {"../secret.css", "file:///etc/hostname", "https://example.com/x.png", "data:,x"}) {
        EXPECT_FALSE(browser
                         ->loadResource(QTextDocument::StyleSheetResource,
                                        QUrl(QString::fromLatin1(outside)))
                         .isValid())
            << outside;
    }
    // Setting a source outside the html folder leaves the shown page as it was.
    browser->setSource(QUrl::fromLocalFile(folders.dir.path() + QStringLiteral("/secret.css")));
    EXPECT_EQ(browser->source(), folders.page("faq.html"));
    EXPECT_EQ(view.startupCheck(), nullptr);

    // A help-page link and then a sample link are followed; the sample reaches the host only once
    // queued events are processed.
    view.followLink(QUrl(QStringLiteral("help.html")));
    view.followLink(QUrl(QStringLiteral("tavrolin:///!sample/a.tvl")));
    EXPECT_TRUE(host->samples.empty());  // not before the click has returned
    QCoreApplication::processEvents();
    EXPECT_EQ(host->commands, std::vector<int>{ID_HELP_HELP});
    // The host receives the canonical path the classifier resolved, not the link text.
    EXPECT_EQ(host->samples, std::vector<QString>{folders.canonical("Samples/a.tvl")});
}

// With a launcher installed, an external link reaches it in encoded form, a javascript link
// reaches nothing, and neither changes the page shown.
TEST(HelpViewTest, ExternalLinksGoToTheOneUrlOpener) {
    HelpFolders folders;
    const HelpLinkClassifier classifier(folders.html(), folders.samples(), QString());
    struct Launcher : UrlLauncher {
        QStringList urls;
        bool launch(const QString& url) override {
            urls << url;
            return true;
        }
    } launcher;
    // Only the URL launcher is installed; the message-box and file-dialog services are null here.
    ScopedUiServices services(nullptr, nullptr, &launcher);
    HelpView view(QStringLiteral("help.html"), folders.html(), classifier,
                  std::make_shared<RecordingHelpHost>());
    view.followLink(QUrl(QStringLiteral("https://example.com/a b")));
    view.followLink(QUrl(QStringLiteral("javascript:alert(1)")));
    EXPECT_EQ(launcher.urls, QStringList{QStringLiteral("https://example.com/a%20b")});
    EXPECT_EQ(view.browser()->source(), folders.page("help.html"));
}

// Builds a MainFrame over FrameFakeEngine with the texts the frame and help panes look up, so
// links can be followed through the frame.
class HelpFrameTest : public ::testing::Test {
protected:
    HelpFrameTest()
        : m_scope(engine), m_services(&boxes, &dialogs, nullptr), frame(nullptr, nullptr) {
        engine.beginnerMode = 0;
        engine.morphTypes = {0};
        engine.texts = {{"HELP_SHOWTUTORIAL", "Show the tutorial when the program starts"},
                        {"OPEN_SAMPLES_PATH", "Samples"},
                        {"CAPTION_HELP", "Help"},
                        {"CAPTION_TUTORIAL", "Tutorial"},
                        {"CAPTION_TIMELINE", "Timeline"},
                        {"CAPTION_PREVIEW", "Preview"},
                        {"CAPTION_FAQ", "FAQ"},
                        {"Q_LAYOUT_NOTSAVED", "Save?"}};
        // The help panes are installed before any test asks the frame to show one.
        InstallHelpPanes();
    }
    // Samples open as untitled copies, never as the installed file itself.
    bool opened(const QString& path) const {
        // The fake engine records calls as strings, so an opened sample appears as the exact text
        // OpenLayoutCopy followed by the path.
        const std::string call = "OpenLayoutCopy " + path.toStdString();
        return std::find(engine.calls.begin(), engine.calls.end(), call) != engine.calls.end();
    }
    HelpView* helpViewIn(int paneId) const {
        QDockWidget* dock = frame.pane(paneId);
        // Null when the pane is absent or holds some other widget, such as a placeholder.
        return dock ? qobject_cast<HelpView*>(dock->widget()) : nullptr;
    }

    // Members are built in this order and destroyed in reverse. The engine exists before m_scope
    // takes it, and the message boxes and dialogs exist before m_services takes them. The frame is
    // built last and destroyed first, while the services it uses are still installed.
    FrameFakeEngine engine;
    ScopedEngineApi m_scope;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    ScopedUiServices m_services;
    MainFrame frame;
};

// While the test holds the layout-busy flag, a sample link opens nothing. Once the flag is
// released, the same link opens the sample and leaves the flag free again.
TEST_F(HelpFrameTest, SampleFromTheTutorialOpensThroughTheFrameUnlessBusy) {
    frame.showHelpPane(ID_HELP_TUTORIAL);
    HelpView* view = helpViewIn(133);
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->browser()->toPlainText().isEmpty());
    const QString sample = SamplesFolder() + QStringLiteral("/astronaut-to-cat.tvl");

    // tryTake must succeed here, or the test would be checking a flag held elsewhere.
    ASSERT_TRUE(frame.layoutBusy().tryTake());
    view->followLink(QUrl(QStringLiteral("tavrolin:///!sample/astronaut-to-cat.tvl")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened(QFileInfo(sample).canonicalFilePath()));
    frame.layoutBusy().release();

    view->followLink(QUrl(QStringLiteral("tavrolin:///!sample/astronaut-to-cat.tvl")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(opened(QFileInfo(sample).canonicalFilePath()));
    // A successful open must give the flag back.
    EXPECT_FALSE(frame.layoutBusy().isHeld());
}

// A tutorial's link opens its sample beside it: the pane stays as it was, for the next steps,
// and the preview those steps speak of shows beside it, not as a tab of it; whether or not a
// layout was open before.
TEST_F(HelpFrameTest, TheTutorialStaysBesideTheSampleItsLinkOpens) {
    frame.resize(960, 680);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QString sample =
        QFileInfo(SamplesFolder() + QStringLiteral("/astronaut-to-cat.tvl")).canonicalFilePath();
    // Both rounds share one frame, so the second starts with the tutorial pane left by the first.
    for (const bool layoutBefore : {false, true}) {
        SCOPED_TRACE(layoutBefore ? "a layout open before" : "no layout before");
        // Clearing the recorded calls makes opened() see only this round's open.
        engine.calls.clear();
        if (layoutBefore) {
            ASSERT_TRUE(frame.acquireLayout());
            frame.openLayoutFile(QStringLiteral("/tmp/other.tvl"));
        }
        frame.showHelpPane(ID_HELP_TUTORIAL);
        QDockWidget* pane = frame.pane(TutorialPaneId);
        HelpView* view = helpViewIn(TutorialPaneId);
        ASSERT_NE(view, nullptr);
        view->followLink(QUrl(QStringLiteral("tavrolin:///!sample/astronaut-to-cat.tvl")));
        QCoreApplication::processEvents();
        ASSERT_TRUE(opened(sample));
        // The same dock and the same view remain after the sample opens: the pane is neither
        // rebuilt nor replaced.
        EXPECT_EQ(frame.pane(TutorialPaneId), pane);
        EXPECT_EQ(helpViewIn(TutorialPaneId), view);
        QDockWidget* preview = frame.pane(PreviewPaneId);
        ASSERT_NE(preview, nullptr);
        // A second pass of events lets the dock layout settle before visibility and geometry are
        // read.
        QCoreApplication::processEvents();
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(preview->isVisible());
        EXPECT_TRUE(frame.tabifiedDockWidgets(preview).isEmpty());
        // The preview is not tabbed with anything and its bottom edge lies above the tutorial's
        // top, so it sits above the tutorial rather than sharing its space.
        EXPECT_LT(preview->geometry().bottom(), pane->geometry().top());
    }
}

// The check box shows the frame's showTutorial setting and writes it back. A click turns it off, a
// parseform link with showtut=on turns it on, and the same link with no fields turns it off.
TEST_F(HelpFrameTest, TutorialCheckBoxIsBoundToTheStartupSetting) {
    frame.settings().showTutorial = 1;
    frame.showHelpPane(ID_HELP_TUTORIAL);
    HelpView* view = helpViewIn(133);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->startupCheck(), nullptr);
    EXPECT_TRUE(view->startupCheck()->isChecked());
    view->startupCheck()->click();
    EXPECT_EQ(frame.settingsView().showTutorial, 0);
    view->followLink(QUrl(QStringLiteral("tavrolin:///!parseform/showtutorial?showtut=on")));
    EXPECT_EQ(frame.settingsView().showTutorial, 1);
    // The link updates the check box as well as the setting.
    EXPECT_TRUE(view->startupCheck()->isChecked());
    view->followLink(QUrl(QStringLiteral("tavrolin:///!parseform/showtutorial")));
    EXPECT_EQ(frame.settingsView().showTutorial, 0);
    // A link to the FAQ from the tutorial opens the FAQ pane beside it.
    view->followLink(QUrl(QStringLiteral("faq.html")));
    EXPECT_NE(helpViewIn(134), nullptr);
}

// Besides saving two grabs into ScreenshotFolder(), this checks that the help pane shows the
// program's own help text and that the tutorial pane becomes visible when asked for.
TEST_F(HelpFrameTest, HelpPaneBesideALayoutScreenshot) {
    ASSERT_TRUE(frame.acquireLayout());
    frame.openLayoutFile(QStringLiteral("/tmp/sample.tvl"));
    frame.showHelpPane(ID_HELP_HELP);
    frame.resize(1200, 760);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    HelpView* view = helpViewIn(135);
    ASSERT_NE(view, nullptr);
    // The word is looked for in the installed help page, so this fails if the pane shows a
    // placeholder or another page.
    EXPECT_TRUE(view->browser()->toPlainText().contains(QStringLiteral("animates")));
    const QString folder = ScreenshotFolder();
    EXPECT_TRUE(frame.grab().save(folder + QStringLiteral("/help_pane.png")));
    frame.showHelpPane(ID_HELP_TUTORIAL);
    // Showing a pane may take several event passes, so qWaitFor polls until the tutorial view
    // exists and is visible, up to its default timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const HelpView* tutorial = helpViewIn(133);
        return tutorial != nullptr && tutorial->isVisible();
    }));
    EXPECT_TRUE(frame.grab().save(folder + QStringLiteral("/tutorial_pane.png")));
}

}  // namespace
