/*
 * Tests that a main frame builds its command bars through a CommandBarHost and that what the host
 * saves survives a close and a new start. Each frame opens its own QSettings on the one
 * settings.ini in the fixture's temporary folder, so what a frame writes at close is what the next
 * frame reads at start. The cases cover the commands' default states, a chosen style being ticked,
 * applied and kept, the beginner mode deciding whether the saved toolbar arrangement loads,
 * ampersands in recent-file entries, the preferences command rebuilding the bars, and pictures of
 * the window in each style.
 */
#include "app/frame/command_bar_host.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "app/commands/command_bars.h"
#include "app/commands/command_router.h"
#include "app/frame/main_frame.h"
#include "dialogs/preferences/preferences_dialog.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "ui/bridge/engine_facade.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/settings/password_store.h"
#include "ui/theme/view_style.h"

namespace {

class CommandBarHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The built-in language text is loaded before any frame exists, so the bars built later
        // find their texts.
        LoadLanguageText(BuiltInLanguageText());
        store = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    }
    // The order matters: the engine's beginner mode is set before the bars are built, because the
    // build filters the bars by it and decides by it whether the saved state loads.
    std::unique_ptr<MainFrame> makeFrame(bool beginner) {
        auto frame = std::make_unique<MainFrame>(
            std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat),
            nullptr);
        TheEngine().SetBeginnerMode(beginner ? 1 : 0);
        CommandBarHost::install();
        // The host is installed before this call, so the frame's bars come from its host and not
        // from anywhere else.
        frame->buildCommandBars();
        return frame;
    }
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
};

TEST_F(CommandBarHostTest, FrameGetsItsBarsAndKeepsTheirState) {
    auto frame = makeFrame(false);
    CommandBarHost& host = CommandBarHost::forFrame(*frame);
    // forFrame makes the host only on first use; a second call on the same frame gives the same
    // object back.
    EXPECT_EQ(&host, &CommandBarHost::forFrame(*frame));
    // Outside beginner mode the build gives 11 top-level menus and 3 toolbars.
    EXPECT_EQ(frame->menuBar()->actions().size(), 11);
    EXPECT_EQ(host.bars().toolBars().size(), 3);
    // The frame's defaults: nothing to undo, no picture window for the tools.
    EXPECT_FALSE(host.registry().action(ID_EDIT_UNDO)->isEnabled());
    EXPECT_FALSE(host.registry().action(ID_TOOLS_PAN)->isEnabled());
    EXPECT_TRUE(host.registry().action(ID_EDIT_PREFERENCES)->isEnabled());
    EXPECT_TRUE(host.registry().action(ID_HELP_ABOUT)->isEnabled());
    EXPECT_FALSE(host.registry().action(ID_FILE_RENDER)->isEnabled());

    // A style chosen from the menu is ticked, applied and kept.
    host.router().execute(ID_VIEW_STYLE_OFFICE2003);
    EXPECT_TRUE(host.registry().action(ID_VIEW_STYLE_OFFICE2003)->isChecked());
    EXPECT_FALSE(host.registry().action(ID_VIEW_STYLE_OFFICE2007)->isChecked());
    // The application palette must now be the one the style maps to; comparing one colour role is
    // enough to tell the styles apart.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              ViewStylePalette(ID_VIEW_STYLE_OFFICE2003).color(QPalette::Window));
    host.bars().toolBar("TB_TOOLS")->setVisible(false);
    // Closing the frame saves the bar state, including the hidden toolbar, into the shared
    // settings file.
    frame->close();

    // The next start finds the style and, beginner mode still off, the toolbar arrangement.
    auto again = makeFrame(false);
    EXPECT_EQ(again->settingsView().viewStyle, ID_VIEW_STYLE_OFFICE2003);
    // isVisibleTo is used because the frame is never shown, so isVisible would be false for every
    // toolbar.
    EXPECT_FALSE(
        CommandBarHost::forFrame(*again).bars().toolBar("TB_TOOLS")->isVisibleTo(again.get()));
    again->close();
    // A start in beginner mode ignores it.
    auto beginner = makeFrame(true);
    // In beginner mode the saved arrangement is not loaded, so the toolbar hidden before comes
    // back visible, and customizing is disabled.
    EXPECT_TRUE(CommandBarHost::forFrame(*beginner)
                    .bars()
                    .toolBar("TB_TOOLS")
                    ->isVisibleTo(beginner.get()));
    EXPECT_FALSE(
        CommandBarHost::forFrame(*beginner).registry().action(XTP_ID_CUSTOMIZE)->isEnabled());
    beginner->close();
}

// A recent layout's entry reads as its name: an ampersand in it is shown, not taken for the
// entry's mnemonic.
TEST_F(CommandBarHostTest, RecentLayoutsShowTheAmpersandsOfTheirNames) {
    auto frame = makeFrame(false);
    // The path holds an ampersand, which a menu would otherwise take as the entry's mnemonic
    // marker.
    frame->recentFiles().add("/tmp/R&D/plan.tvl");
    QMenu* file = CommandBarHost::forFrame(*frame).bars().popupMenu("FILE");
    // The FILE menu fills its recent entries when it is about to show, so the signal is emitted by
    // hand instead of opening the menu.
    emit file->aboutToShow();
    QStringList entries;
    for (QAction* a : file->actions())
        if (a->text().startsWith(QLatin1String("&1 "))) entries << a->text();
    // The entry gets its own mnemonic "&1 " and the path's ampersand doubled, so "R&D" is shown as
    // written.
    EXPECT_EQ(entries, QStringList{"&1 /tmp/R&&D/plan.tvl"});
    frame->close();
}

TEST_F(CommandBarHostTest, ChangedBeginnerModeRebuildsTheBars) {
    auto frame = makeFrame(true);
    CommandBarHost& host = CommandBarHost::forFrame(*frame);
    // The beginner build leaves this toolbar out, which makes its return the sign of a rebuild.
    EXPECT_EQ(host.bars().toolBar("TB_INPUTMOVIE"), nullptr);
    // The hook stands in for the preferences dialog and only switches beginner mode off.
    host.hooks().preferences = [] { TheEngine().SetBeginnerMode(0); };
    host.router().execute(ID_EDIT_PREFERENCES);
    // The bars are rebuilt once the command has returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.bars().beginnerMode(); }));
    EXPECT_NE(host.bars().toolBar("TB_INPUTMOVIE"), nullptr);
    frame->close();
}

// The frame's own preferences command opens the dialog on the frame's settings; OK stores them
// and a changed beginner mode rebuilds the bars.
TEST_F(CommandBarHostTest, PreferencesOpenFromTheirCommand) {
    auto frame = makeFrame(true);
    CommandBarHost& host = CommandBarHost::forFrame(*frame);
    frame->settings().onStartup = StartupLayoutWizard;
    frame->settings().newLayout = MorphTypeComposite;
    bool seen = false;
    // execute blocks while the modal dialog runs, so this zero-delay timer fires inside the
    // dialog's event loop; an ASSERT here leaves only the lambda, so seen then stays false.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PreferencesDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->layoutList()->currentData().toInt(), MorphTypeComposite);
        // The third startup entry is chosen; the check after the dialog expects it to be stored as
        // StartupNothing.
        dialog->startupList()->setCurrentIndex(2);
        dialog->beginnerBox()->setChecked(false);
        // The picture goes to a screenshots folder next to the current directory; whether it saves
        // is not checked.
        dialog->grab().save(QDir::current().filePath("../screenshots/preferences_from_frame.png"));
        dialog->accept();
    });
    host.router().execute(ID_EDIT_PREFERENCES);
    EXPECT_TRUE(seen);
    // OK stores the changed startup action, while the layout kind that was not touched keeps its
    // value.
    EXPECT_EQ(frame->settings().onStartup, StartupNothing);
    EXPECT_EQ(frame->settings().newLayout, MorphTypeComposite);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.bars().beginnerMode(); }));
    frame->close();
}

// Pictures of the window in each style, kept in the build folder for a person to look at.
TEST_F(CommandBarHostTest, ScreenshotOfEachStyle) {
    auto frame = makeFrame(false);
    CommandBarHost& host = CommandBarHost::forFrame(*frame);
    // The frame is shown and exposed so that grab gives real pixels.
    frame->resize(1100, 420);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    const struct {
        int style;
        const char* name;
    } styles[] = {{ID_VIEW_STYLE_OFFICE2000, "office2000"},
                  {ID_VIEW_STYLE_OFFICEXP, "officexp"},
                  {ID_VIEW_STYLE_OFFICE2003, "office2003"},
                  {ID_VIEW_STYLE_OFFICE2007, "office2007"},
                  {ID_VIEW_STYLE_NATIVE, "native"}};
    for (const auto& s : styles) {
        // Each style goes through the router; processEvents lets the repaint finish before the
        // grab.
        host.router().execute(s.style);
        QApplication::processEvents();
        const QImage window = frame->grab().toImage();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window.save(QStringLiteral("command_bars_%1.png").arg(s.name)));
        QMenu* edit = host.bars().popupMenu("EDIT");
        // The EDIT menu is opened near the frame's top-left, and updateMenu refreshes its items'
        // states before the picture is taken.
        edit->popup(frame->mapToGlobal(QPoint(40, 20)));
        QApplication::processEvents();
        host.router().updateMenu(edit);
        EXPECT_TRUE(edit->grab().toImage().save(QStringLiteral("command_menu_%1.png").arg(s.name)));
        edit->hide();
    }
    // The style is set once more after the loop, so the pictures below show this style.
    host.router().execute(ID_VIEW_STYLE_OFFICE2007);

    // Every command taken, to show every picture in colour.
    struct AllCommands : CommandTarget {
        bool onCommand(int, const CommandArgs&) override { return true; }
        bool onUpdateCommand(CommandUpdate& u) override {
            u.checked = u.id == ID_TOOLS_MOVEDOTS || u.id == ID_MORPH_DOTSINPICS;
            return true;
        }
    } all;
    // The route puts this target first, ahead of the frame's own commands, and updateAll applies
    // its answers to every action.
    host.setViewRoute([&] { return std::vector<CommandTarget*>{&all}; });
    host.router().updateAll();
    QApplication::processEvents();
    EXPECT_TRUE(frame->grab().toImage().save(QStringLiteral("command_bars_enabled.png")));
    // The route is cleared before the local target goes out of scope, so the router keeps no
    // pointer to it.
    host.setViewRoute({});
    frame->close();
}

}  // namespace
