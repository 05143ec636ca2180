/*
 * Tests the main frame and its helpers against a fake engine: settings written only at close, the
 * unsaved-layout prompt, command-line opening, the recent-files list, the highlight ticker, the
 * language fallback and the about dialog. The fixture builds each frame over an INI file in a
 * temporary folder and an in-memory password store, with the fake engine and scripted message
 * boxes put in place through scoped members. Most tests drive the frame through public calls, then
 * read back the INI file, the fake engine's recorded calls or the password store. Two tests use a
 * real engine session instead of the fake.
 */
#include "app/frame/main_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>

#include "app/core/highlight_ticker.h"
#include "app/core/main_app.h"
#include "app/frame/about_dialog.h"
#include "tests/support/engine_fixture.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/services/ui_services.h"
#include "ui/settings/password_store.h"
#include "ui/text/text_helpers.h"

namespace {

// Message boxes that show nothing: each call adds one to `shown` and returns `answer`, Cancel
// unless a test sets another, so a test picks the user's reply and counts the prompts.
struct ScriptedBoxes : MessageBoxes {
    MessageAnswer answer = MessageAnswer::Cancel;
    int shown = 0;
    MessageAnswer show(QWidget*, const QString&, MessageKind, MessageButtons) override {
        ++shown;
        return answer;
    }
};

class MainFrameTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so m_engine and m_boxes exist before m_scope and
    // m_ui take them. Test mode points standard locations at test folders, so the appData folder
    // the tests check is not the user's.
    MainFrameTest() : m_scope(m_engine), m_ui(&m_boxes, nullptr, nullptr) {
        QStandardPaths::setTestModeEnabled(true);
        // Opening a layout makes its folder current, so the destructor puts back the folder saved
        // here and later tests start from the same place.
        m_savedFolder = QDir::currentPath();
    }
    ~MainFrameTest() override { QDir::setCurrent(m_savedFolder); }

    // The raw pointer is taken before ownership of the store passes to the frame, so tests can
    // read what the frame put in it.
    std::unique_ptr<MainFrame> makeFrame() {
        auto store = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
        auto passwords = std::make_unique<MemoryPasswordStore>();
        m_passwords = passwords.get();
        return std::make_unique<MainFrame>(std::move(store), std::move(passwords));
    }
    QString settingsPath() const { return m_dir.filePath("settings.ini"); }
    // Reads the INI file through a new QSettings, so a test sees which keys the frame has stored
    // so far.
    QStringList storedKeys() const {
        return QSettings(settingsPath(), QSettings::IniFormat).allKeys();
    }

    QTemporaryDir m_dir;
    FakeEngineApi m_engine;
    ScopedEngineApi m_scope;
    ScriptedBoxes m_boxes;
    ScopedUiServices m_ui;
    MemoryPasswordStore* m_passwords = nullptr;
    QString m_savedFolder;
};

// Changes made while the frame is open leave the file empty; close() writes them. The upload
// password goes to the password store under UploadPasswordKey(1), never into the INI file.
TEST_F(MainFrameTest, SettingsAreWrittenOnlyWhenTheFrameCloses) {
    auto frame = makeFrame();
    frame->buildCommandBars();
    EXPECT_EQ(frame->windowTitle(), QApplication::applicationName());
    EXPECT_NE(frame->menuBar(), nullptr);
    EXPECT_NE(frame->statusBar(), nullptr);
    // Both sides get a trailing slash so the comparison is of folders, not of how each path ends.
    EXPECT_EQ(QDir::currentPath() + "/", QDir(frame->folders().documents).absolutePath() + "/");
    EXPECT_TRUE(QDir(frame->folders().appData).exists());
    frame->show();
    frame->settings().uploadPassword[1] = "pw";
    frame->settings().viewStyle = ID_VIEW_STYLE_OFFICEXP;
    EXPECT_TRUE(storedKeys().isEmpty());
    EXPECT_TRUE(frame->close());
    const QStringList keys = storedKeys();
    EXPECT_TRUE(keys.contains("onstartup"));
    EXPECT_TRUE(keys.contains("rectpreview"));
    EXPECT_FALSE(keys.contains("languagefile"));
    EXPECT_FALSE(keys.contains("uploadpassword1"));
    EXPECT_EQ(QSettings(settingsPath(), QSettings::IniFormat).value("viewstyle").toInt(), 1070);
    EXPECT_EQ(m_passwords->entries[UploadPasswordKey(1)], QStringLiteral("pw"));
}

// With a changed layout open, close() asks once. Cancel keeps the frame visible, the layout open
// and the file unwritten; No then closes, closes the layout and writes the settings.
TEST_F(MainFrameTest, CancelInTheSavePromptKeepsTheProgramRunning) {
    auto frame = makeFrame();
    frame->show();
    m_engine.layoutOpen = 1;
    m_engine.layoutUnchanged = 0;
    m_boxes.answer = MessageAnswer::Cancel;
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(m_boxes.shown, 1);
    EXPECT_TRUE(storedKeys().isEmpty());
    EXPECT_EQ(m_engine.layoutOpen, 1);

    m_boxes.answer = MessageAnswer::No;
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(m_engine.layoutOpen, 0);
    EXPECT_FALSE(storedKeys().isEmpty());
}

// A leading '*' marks layout text, passed on without it; any other text is a path in local 8-bit
// bytes, opened, put first in the recent list, and its folder made current.
TEST_F(MainFrameTest, CommandLineTextsOpenAPathOrLayoutText) {
    auto frame = makeFrame();
    frame->openCommandLineText("*<?xml version=\"1.0\"?><ilos_tavrolin_layout/>");
    EXPECT_EQ(m_engine.calls.back(),
              "OpenLayoutFromText <?xml version=\"1.0\"?><ilos_tavrolin_layout/>");
    // The space in the name must reach the engine call whole.
    const QString path = m_dir.filePath("my layout.tvl");
    frame->openCommandLineText(QFile::encodeName(path));
    EXPECT_EQ(m_engine.calls.back(), "OpenLayout " + path.toStdString());
    EXPECT_EQ(frame->recentFiles().entries().first(), QFile::encodeName(path));
    EXPECT_EQ(QDir::currentPath(), m_dir.path());  // the layout's folder becomes current
}

// Trace: adding 1 to 5 leaves 5, 4, 3, 2, since the list holds four; adding 3 again moves it to
// the front instead of adding a duplicate, giving 3, 5, 4, 2.
TEST_F(MainFrameTest, RecentListKeepsFourNewestFirst) {
    RecentFileList list;
    for (int i = 1; i <= 5; ++i) list.add("/l/" + QByteArray::number(i) + ".tvl");
    list.add("/l/3.tvl");
    EXPECT_EQ(list.entries(), (QList<QByteArray>{"/l/3.tvl", "/l/5.tvl", "/l/4.tvl", "/l/2.tvl"}));
    list.add("/a/very/long/folder/name/that/goes/on/and/on/layout.tvl");
    EXPECT_LE(list.displayName(0).size(), 30);
    EXPECT_TRUE(list.displayName(0).endsWith("layout.tvl"));
    QSettings store(settingsPath(), QSettings::IniFormat);
    list.write(store);
    RecentFileList read;
    read.read(store);
    EXPECT_EQ(read.entries(), list.entries());
    // Writing an empty list must also remove the entries written before, or the read below would
    // bring them back.
    read.clear();
    read.write(store);
    RecentFileList empty;
    empty.read(store);
    EXPECT_TRUE(empty.entries().isEmpty());
}

// A long name is cut for the menu between the characters and escapes it shows, never inside one:
// no part of an escape reads as part of the name, and no character is split.
TEST_F(MainFrameTest, RecentEntriesAreCutBetweenWhatTheyShow) {
    // Each case gives where a plain cut would land, the raw name and the exact menu text. In the
    // second, the shown text has 8 + 1 + 16 + 4 = 29 characters, within the limit of 30.
    const struct {
        const char* cut;
        QByteArray name;
        QString shown;
    } cases[] = {
        {"in an override's escape",
         "/tmp/aaaaaaaaaa\xe2\x80\xae"
         "bbbbbbbbbbbb.tvl",
         QStringLiteral("/tmp/aaaa\u2026bbbbbbbbbbbb.tvl")},
        {"in a character of two UTF-16 units",
         "/tmp/abc\xf0\x9f\x98\x80/" + QByteArray(30, 'x') + ".tvl",
         QStringLiteral("/tmp/abc\u2026") + QString(16, QLatin1Char('x')) + QStringLiteral(".tvl")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        RecentFileList list;
        list.add(c.name);
        EXPECT_EQ(list.displayName(0), c.shown);
    }
}

// A name that is not UTF-8 comes back from the settings as its bytes and shows as the windows
// show it. Names that read as text stay text there, as every earlier version wrote them, and an
// entry an earlier version wrote reads as the file it names.
TEST_F(MainFrameTest, RecentEntriesComeBackAsTheFilesTheyName) {
    // The earlier entry is valid UTF-8 and is stored as a string, as earlier versions wrote it;
    // the latin1 byte is not valid UTF-8.
    const QByteArray earlier = "/home/zo\xc3\xab/old.tvl";
    const QByteArray latin1 = "/home/caf\xe9/new.tvl";
    QSettings(settingsPath(), QSettings::IniFormat)
        .setValue(QStringLiteral("MRU/1"), QString::fromUtf8(earlier));
    RecentFileList list;
    {
        QSettings store(settingsPath(), QSettings::IniFormat);
        list.read(store);
        ASSERT_EQ(list.entries(), QList<QByteArray>{earlier});
        list.add(latin1);
        list.write(store);
    }
    QSettings store(settingsPath(), QSettings::IniFormat);
    // After the add, the earlier entry moves to the second place and must still be stored as text.
    EXPECT_EQ(store.value(QStringLiteral("MRU/2")).typeId(), QMetaType::QString);
    RecentFileList read;
    read.read(store);
    EXPECT_EQ(read.entries(), (QList<QByteArray>{latin1, earlier}));
    // The byte that is not UTF-8 shows as a backslash-x escape rather than a replacement
    // character.
    EXPECT_EQ(read.displayName(0), QStringLiteral("/home/caf\\xe9/new.tvl"));
}

// A timer period marks a tick; the next idle pass steps it and clears the mark, so a second idle
// pass adds nothing. Three periods with no idle pass make the timer step itself. With no layout
// open nothing steps.
TEST_F(MainFrameTest, HighlightStepsOncePerIdlePassAndOnTheThirdBusyPeriod) {
    HighlightTicker ticker;
    m_engine.layoutOpen = 1;
    ticker.onIdle();
    EXPECT_EQ(m_engine.highlightTicks, 0);  // no tick marked
    ticker.onTimer();
    ticker.onIdle();
    ticker.onIdle();
    EXPECT_EQ(m_engine.highlightTicks, 1);
    ticker.onTimer();
    ticker.onTimer();
    ticker.onTimer();  // no idle time in between: the timer steps itself
    EXPECT_EQ(m_engine.highlightTicks, 2);
    m_engine.layoutOpen = 0;
    ticker.onTimer();
    ticker.onIdle();
    EXPECT_EQ(m_engine.highlightTicks, 2);
}

// The fake's default result makes the file load fail, so the built-in texts are loaded after it; a
// result of 0 counts as success and stops there.
TEST_F(MainFrameTest, UnreadableLanguageFileFallsBackToTheBuiltInTexts) {
    MainApp::loadLanguage("/nonexistent/lang.txt");
    ASSERT_EQ(m_engine.calls.size(), 2u);
    EXPECT_EQ(m_engine.calls[0], "LoadLanguageFile /nonexistent/lang.txt");
    EXPECT_EQ(m_engine.calls[1], "LoadLanguageText");
    m_engine.calls.clear();
    m_engine.languageFileResult = 0;
    MainApp::loadLanguage("/good/lang.txt");
    EXPECT_EQ(m_engine.calls.size(), 1u);
}

// With the real engine, the fallback must leave lookups returning texts rather than their keys.
TEST(MainFrameRealEngine, BuiltInTextsShowInsteadOfKeys) {
    EngineSession session;
    MainApp::loadLanguage("/nonexistent/lang.txt");
    EXPECT_EQ(LookupText("DLG_OK"), QStringLiteral("&OK"));
    EXPECT_EQ(LookupText("UNITS_TIMESEP"), QStringLiteral(":"));
}

// An empty path loads the built-in texts. Every single-line text label must show a resolved text
// and fit its own size, with 2 pixels of slack in width and 1 in height.
TEST(AboutDialog, ShowsEveryTextUnclippedAndOpensTheMakersPages) {
    EngineSession session;
    MainApp::loadLanguage(QString());
    AboutDialog dialog;
    dialog.show();
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->pixmap().isNull() && !label->wordWrap()) {
            EXPECT_FALSE(label->text().contains("DLGABOUT")) << label->text().toStdString();
            EXPECT_LE(label->sizeHint().width(), label->width() + 2) << label->text().toStdString();
            EXPECT_LE(label->fontMetrics().height(), label->height() + 1);
        }
    }
    // The program's own copyright line, under the maker the package names.
    const QLabel* copyright = dialog.findChild<QLabel*>("Copyright");
    ASSERT_NE(copyright, nullptr);
    EXPECT_EQ(copyright->text(), QStringLiteral("Copyright (C) 2026 Tavrolin Software"));
    // The screenshot is saved beside the executable for a person to look at; nothing checks it.
    const QString shot = QDir(QCoreApplication::applicationDirPath()).filePath("about_dialog.png");
    dialog.grab().save(shot);

    struct Recording : UrlLauncher {
        QStringList opened;
        bool launch(const QString& url) override {
            opened << url;
            return true;
        }
    } launcher;
    // Only the URL launcher is replaced here, and only for the rest of this test.
    ScopedUiServices ui(nullptr, nullptr, &launcher);
    // The links carry text keys; the dialog must resolve them through LookupText before it
    // launches anything.
    emit dialog.webSiteLink()->linkActivated("URL_HOME");
    emit dialog.supportLink()->linkActivated("URL_FORUMS");
    ASSERT_EQ(launcher.opened.size(), 2);
    EXPECT_EQ(launcher.opened[0], LookupText("URL_HOME"));
    EXPECT_TRUE(launcher.opened[1].startsWith("http"));
}

}  // namespace
