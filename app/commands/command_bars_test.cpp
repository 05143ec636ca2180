/*
 * Google Test suite for CommandBars and its helpers, run against the built-in command layout and
 * language text. The fixture makes a registry, a router that sends commands to one
 * FakeCommandTarget, and the bars. Its build() builds the bars, installs shortcuts and attaches
 * the router, in that order. The tests read menus back as command names through controlsOf and
 * check order, separators, beginner filtering, popup filling, routing, key bindings, the bar-state
 * gate, mnemonics, context menus and the customize dialog, and a few save screenshots.
 */
#include "app/commands/command_bars.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSettings>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <deque>
#include <memory>

#include "app/commands/bar_state.h"
#include "app/commands/beginner_filter.h"
#include "app/commands/command_router.h"
#include "app/commands/command_test_support.h"
#include "app/commands/customize_dialog.h"
#include "app/core/app_folders.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "tests/support/longer_texts.h"
#include "tests/support/screenshot_folder.h"
#include "tests/support/shared_mnemonics.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/services/ui_services.h"
#include "ui/text/text_helpers.h"

namespace {

// Answers message boxes from a list and keeps their texts.
struct ScriptedAnswers : MessageBoxes {
    // Answers are taken front first, one for each box shown.
    std::deque<MessageAnswer> answers;
    QStringList shown;
    MessageAnswer show(QWidget*, const QString& text, MessageKind, MessageButtons) override {
        shown << text;
        // Answers No once the script runs out.
        if (answers.empty()) return MessageAnswer::No;
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

QString ScreenshotFile(const char* name) {
    return QDir(ScreenshotFolder()).filePath(QString::fromLatin1(name));
}

// The menu entry that a path of menu texts names ("Morph", "Show Triangles"), compared without
// mnemonics, shortcuts and ellipses; null when the menus have no such entry.
QAction* FindMenuPath(const QList<QAction*>& actions, QStringList path) {
    // Each level takes the first remaining text and recurses into the submenu of the first visible
    // match.
    if (path.isEmpty()) return nullptr;
    const QString wanted = PlainTitle(path.takeFirst().trimmed());
    for (QAction* action : actions) {
        // Only the text before the tab is compared, so shortcut texts do not matter. Hidden
        // actions, such as a list marker replaced by its entries, are passed over.
        if (!action->isVisible() ||
            PlainTitle(action->text().section(QLatin1Char('\t'), 0, 0)) != wanted)
            continue;
        if (path.isEmpty()) return action;
        // A match that has no submenu while the path goes on does not end the search; the loop
        // tries later actions with the same text.
        if (action->menu() != nullptr) return FindMenuPath(action->menu()->actions(), path);
    }
    return nullptr;
}

class CommandBarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadLanguageText(BuiltInLanguageText());
        registry = std::make_unique<CommandRegistry>(BuiltinCommandLayout());
        router = std::make_unique<CommandRouter>(*registry);
        router->setRoute([this] { return std::vector<CommandTarget*>{&target}; });
        bars = std::make_unique<CommandBars>(*registry, router.get());
        window = std::make_unique<QMainWindow>();
        // Reads the fixture's tool each time, so a test sets tool before a popup is filled.
        bars->setCurrentToolProvider([this] { return tool; });
    }
    void TearDown() override {
        // The bars go first: their destructor detaches menus from the actions while the window
        // still owns those menus. Left to member order, the window would be destroyed before the
        // bars.
        bars.reset();
        window.reset();
    }

    void build(bool beginner) {
        bars->build(window.get(), beginner);
        registry->installShortcuts(window.get());
        router->attach(window.get());
    }

    // The controls of a menu or toolbar as command names, "-" for separators, "[NAME]" for a
    // popup without a command of its own.
    QStringList controlsOf(QWidget* container) const {
        QStringList out;
        for (QAction* a : container->actions()) {
            // Hidden actions without a command are skipped. A hidden list marker still appears
            // under its command name.
            if (!a->isVisible() && !registry->commandOf(a)) continue;
            if (a->isSeparator()) {
                out << QStringLiteral("-");
            } else if (int id = registry->commandOf(a)) {
                out << registry->layout().command(id)->name;
            } else if (a->menu()) {
                out << QLatin1Char('[') + a->menu()->objectName() + QLatin1Char(']');
            }
        }
        return out;
    }

    // Fails when a list starts or ends with "-" or holds two in a row. An empty list passes.
    static void expectNoStraySeparators(const QStringList& controls, const QString& where) {
        if (controls.isEmpty()) return;
        EXPECT_NE(controls.first(), QStringLiteral("-")) << where.toStdString();
        EXPECT_NE(controls.last(), QStringLiteral("-")) << where.toStdString();
        for (int i = 1; i < controls.size(); ++i)
            EXPECT_FALSE(controls[i] == QLatin1String("-") && controls[i - 1] == QLatin1String("-"))
                << where.toStdString();
    }

    void showActive() {
        window->resize(900, 600);
        window->show();
        window->activateWindow();
        // The key clicks and popup menus in the tests need an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    FakeCommandTarget target;
    int tool = ID_TOOLS_PAN;
    std::unique_ptr<CommandRegistry> registry;
    std::unique_ptr<CommandRouter> router;
    std::unique_ptr<CommandBars> bars;
    std::unique_ptr<QMainWindow> window;
};

TEST_F(CommandBarsTest, MenusFollowTheLayoutInOrder) {
    build(false);
    QStringList titles;
    for (QAction* a : window->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Timeline", "&Morph", "&Picture",
                                   "P&review", "T&ools", "&Share", "&Window", "&Help"}));
    EXPECT_EQ(controlsOf(bars->popupMenu("FILE")),
              (QStringList{"ID_FILE_NEWLAYOUT", "ID_FILE_OPENLAYOUT", "ID_FILE_LAYOUTWIZARD",
                           "ID_FILE_CLOSELAYOUT", "ID_FILE_REVERTLAYOUT", "-", "ID_FILE_SAVELAYOUT",
                           "ID_FILE_SAVELAYOUTAS", "-", "ID_FILE_RENDER", "ID_FILE_RENDERFRAME",
                           "-", "XTP_ID_FILE_MRU", "-", "ID_FILE_CLEARMRU", "-", "ID_FILE_EXIT"}));
    EXPECT_EQ(controlsOf(bars->popupMenu("VIEW")),
              (QStringList{"ID_VIEW_TIMELINE", "ID_VIEW_TIMELINEDOCKABLE", "ID_VIEW_PREVIEW",
                           "ID_VIEW_PREVIEWDOCKABLE", "-", "ID_VIEW_STYLE", "ID_VIEW_TABS",
                           "ID_VIEW_TOOLBARS", "ID_VIEW_STATUSBAR"}));
    // Checks only the tail that follows the TIMELINE popup's first eight controls.
    EXPECT_EQ(controlsOf(bars->popupMenu("TIMELINE")).mid(8),
              (QStringList{"[TIMELINE_SIZE]", "ID_TIMELINE_OPTIONS"}));
    // findChildren reaches every menu the window owns, context menus included.
    for (QMenu* menu : window->findChildren<QMenu*>())
        expectNoStraySeparators(controlsOf(menu), menu->objectName());

    // Captions come from the language table with the layout's shortcut texts.
    EXPECT_EQ(registry->action(ID_FILE_SAVELAYOUT)->text(), QStringLiteral("&Save Layout\tCtrl+S"));
    EXPECT_EQ(registry->action(ID_PICTURE_ZOOMIN)->text(), QStringLiteral("Zoom &In\tNum +"));
    EXPECT_EQ(registry->action(ID_MORPH_OPTIONS)->text(),
              QStringLiteral("Morph &Options...\tCtrl+O"));
    EXPECT_EQ(registry->action(ID_FILE_SAVELAYOUT)->toolTip(), QStringLiteral("Save Layout"));
    EXPECT_EQ(registry->action(ID_FILE_SAVELAYOUT)->statusTip(),
              QStringLiteral("Save the current layout"));
    EXPECT_EQ(registry->category(ID_FILE_SAVELAYOUT), QStringLiteral("File"));
    EXPECT_EQ(bars->toolBar("TB_STANDARD")->windowTitle(), QStringLiteral("Standard"));
    EXPECT_EQ(bars->contextMenu(IDR_POPDOT)->title(), QStringLiteral("Dot"));
}

TEST_F(CommandBarsTest, ToolbarsAndTheirControls) {
    build(false);
    QStringList names;
    for (QToolBar* bar : bars->toolBars()) names << bar->objectName();
    EXPECT_EQ(names, (QStringList{"TB_STANDARD", "TB_TOOLS", "TB_INPUTMOVIE"}));
    EXPECT_TRUE(bars->toolBar("TB_STANDARD")->isVisibleTo(window.get()));
    // The input-movie bar exists but is hidden, following its layout flag.
    EXPECT_FALSE(bars->toolBar("TB_INPUTMOVIE")->isVisibleTo(window.get()));
    EXPECT_EQ(bars->toolBar("TB_TOOLS")->iconSize(), QSize(32, 32));
    QToolBar* standard = bars->toolBar("TB_STANDARD");
    expectNoStraySeparators(controlsOf(standard), "TB_STANDARD");

    // Drop-downs open from the whole button; the draft split button runs its command too.
    auto* color =
        qobject_cast<QToolButton*>(standard->widgetForAction(registry->action(ID_EDIT_ITEMCOLOR)));
    ASSERT_TRUE(color);
    EXPECT_EQ(color->popupMode(), QToolButton::InstantPopup);
    // The preview bar is stretched and so is never made on the main window; only a copy shows its
    // draft split button and expanding width.
    QToolBar* preview = bars->createToolBarCopy("TB_PREVIEW", window.get());
    auto* draft =
        qobject_cast<QToolButton*>(preview->widgetForAction(registry->action(ID_PREVIEW_DRAFT)));
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(preview->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    // The zoom box: 80 pixels at 96 dots per inch, the last entry from the language table,
    // and wide enough to show that entry whole.
    auto* zoom = standard->findChild<QComboBox*>("zoomBox");
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->count(), 9);
    EXPECT_EQ(zoom->itemText(8), QStringLiteral("Fit in Window"));
    EXPECT_EQ(zoom->itemText(0), QStringLiteral("10%"));
    EXPECT_GE(zoom->width(), 80);
    // Measures the edit field as the style lays it out for an editable box, so the frame and the
    // arrow are left out of the width the last entry must fit.
    QStyleOptionComboBox box;
    box.initFrom(zoom);
    box.editable = true;
    box.rect = QRect(QPoint(0, 0), zoom->size());
    const QRect field = zoom->style()->subControlRect(QStyle::CC_ComboBox, &box,
                                                      QStyle::SC_ComboBoxEditField, zoom);
    EXPECT_GE(field.width(), zoom->fontMetrics().horizontalAdvance(zoom->itemText(8)));

    // Tear-offs: every popup of the menu bar and every drop-down, no context menu.
    for (const LayoutPopup& p : registry->layout().popups) {
        EXPECT_TRUE(bars->popupMenu(p.name)->isTearOffEnabled()) << p.name.toStdString();
        EXPECT_EQ(bars->popupMenu(p.name)->property("tearOffBarId").toInt(), p.tearOff.id);
    }
    for (const LayoutContextMenu& m : registry->layout().contextMenus)
        EXPECT_FALSE(bars->contextMenu(m.command)->isTearOffEnabled());

    // Icons: Tutorial and FAQ show the Help picture, the draft levels the draft picture.
    auto image = [this](int id) { return registry->action(id)->icon().pixmap(16, 16).toImage(); };
    EXPECT_FALSE(image(ID_HELP_HELP).isNull());
    EXPECT_EQ(image(ID_HELP_TUTORIAL), image(ID_HELP_HELP));
    EXPECT_EQ(image(ID_HELP_FAQ), image(ID_HELP_HELP));
    for (int id = ID_PREVIEW_DRAFT_1; id <= ID_PREVIEW_DRAFT_5; ++id)
        EXPECT_EQ(image(id), image(ID_PREVIEW_DRAFT));
    EXPECT_NE(image(ID_PREVIEW_PLAY), image(ID_PREVIEW_DRAFT));
}

// The help pages are read in beginner mode, the default: each menu command they name is in the
// beginner's menus, or its step or answer says how to reach it (beginner mode off in the
// preferences).
TEST_F(CommandBarsTest, TheHelpPagesSayHowToReachEachMenuCommandTheyName) {
    // The menu path to the preferences entry, built from the language table with mnemonics
    // removed, in the same "A > B" form the help pages use.
    const QString preferences = PlainTitle(LookupText("EDIT")) + QStringLiteral(" > ") +
                                PlainTitle(LookupText("EDIT_PREFERENCES"));
    const QString beginnerBox = PlainTitle(LookupText("DLGPREFERENCES_BEGINNER"));
    // Captures the text of menu spans that contain an escaped " > " separator.
    const QRegularExpression menuPath(
        QStringLiteral("<span class=\"menu\">([^<]* &gt; [^<]*)</span>"));
    const auto entry = [this](const QString& path) {
        return FindMenuPath(window->menuBar()->actions(), path.split(QStringLiteral(" > ")));
    };
    // Beginner mode is on first, since that is how the pages are read.
    build(true);
    ASSERT_NE(entry(preferences), nullptr);
    int named = 0;
    QStringList hidden;
    QString html;
    for (const char* name : {"tutorial.html", "faq.html", "help.html"}) {
        QFile page(FindDataFolder() + QStringLiteral("html/") + QLatin1String(name));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
        html += QString::fromUtf8(page.readAll());
    }
    // Splits at each h2, so a hidden path is judged against its own step's text only.
    for (const QString& step : html.split(QStringLiteral("<h2>"))) {
        // The step as a reader sees it.
        const QString text = QTextDocumentFragment::fromHtml(step).toPlainText().simplified();
        for (const QRegularExpressionMatch& m : menuPath.globalMatch(step)) {
            const QString path = m.captured(1).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            ++named;
            if (entry(path) != nullptr) continue;
            hidden << path;
            // Hidden from beginners: the step names the way there.
            EXPECT_TRUE(text.contains(preferences) && text.contains(beginnerBox))
                << path.toStdString() << ": " << text.toStdString();
        }
    }
    // Requiring at least four paths keeps a regex that matches nothing from passing.
    EXPECT_GE(named, 4);
    // And the way leads there.
    build(false);
    // Every path the beginner menus lacked must exist once beginner mode is off.
    for (const QString& path : hidden) EXPECT_NE(entry(path), nullptr) << path.toStdString();
}

TEST_F(CommandBarsTest, BeginnerModeTakesTheAdvancedCommandsOff) {
    build(true);
    const CommandLayout& layout = registry->layout();
    // The menu bar keeps its eleven menus; their popups lose the hidden commands at every depth.
    EXPECT_EQ(window->menuBar()->actions().size(), 11);
    for (const QString& name : layout.menus) {
        QStringList controls = controlsOf(bars->popupMenu(name));
        expectNoStraySeparators(controls, name);
        for (const QString& c : controls)
            if (const LayoutCommand* command = layout.command(c)) {
                EXPECT_FALSE(layout.beginnerHidden.contains(command->id)) << c.toStdString();
            }
    }
    EXPECT_EQ(controlsOf(bars->popupMenu("TIMELINE")),
              (QStringList{"[TIMELINE_SIZE]", "ID_TIMELINE_OPTIONS"}));
    // In beginner mode, VIEW keeps only the preview entry, and the separators between removed
    // groups go with them.
    EXPECT_EQ(controlsOf(bars->popupMenu("VIEW")), (QStringList{"ID_VIEW_PREVIEW"}));
    // Second depth: the toolbar list stays, the customise entry and its separator go.
    EXPECT_EQ(controlsOf(bars->popupMenu("VIEW_TOOLBARS")), (QStringList{"XTP_ID_TOOLBARLIST"}));
    EXPECT_EQ(controlsOf(bars->popupMenu("EDIT")).indexOf("ID_EDIT_QUICKFADE"), -1);

    // Toolbars lose hidden controls at their top level only; the input-movie bar, left empty,
    // is not made.
    QStringList names;
    for (QToolBar* bar : bars->toolBars()) names << bar->objectName();
    // The input-movie bar loses every control and so is not made.
    EXPECT_EQ(names, (QStringList{"TB_STANDARD", "TB_TOOLS"}));
    EXPECT_EQ(controlsOf(bars->toolBar("TB_STANDARD")),
              (QStringList{"ID_FILE_NEWLAYOUT", "ID_FILE_OPENLAYOUT", "ID_FILE_SAVELAYOUT",
                           "ID_FILE_RENDER", "-", "ID_EDIT_UNDO", "ID_EDIT_REDO", "ID_EDIT_CUT",
                           "ID_EDIT_COPY", "ID_EDIT_PASTE", "-", "ID_PICTURE_LOADPICTURE",
                           "ID_PICTURE_ZOOM", "-", "ID_SHARE_UPLOADMORPH", "ID_SHARE_EMAILMORPH",
                           "-", "[HELP_DROPDOWN]"}));
    EXPECT_EQ(controlsOf(bars->toolBar("TB_TOOLS")),
              (QStringList{"ID_TOOLS_PAN", "ID_TOOLS_ZOOM", "-", "ID_TOOLS_MOVEDOTS",
                           "ID_TOOLS_SELECTDOTS", "ID_TOOLS_ADDDOTS"}));
    EXPECT_EQ(bars->toolBar("TB_INPUTMOVIE"), nullptr);

    // Rebuilding with beginner mode off brings everything back, and says so to the windows
    // that copy toolbars.
    int builds = 0;
    QObject::connect(bars.get(), &CommandBars::built, [&] { ++builds; });
    build(false);
    // One build emits built exactly once.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(bars->toolBars().size(), 3);
    EXPECT_EQ(controlsOf(bars->popupMenu("VIEW_TOOLBARS")),
              (QStringList{"XTP_ID_TOOLBARLIST", "-", "XTP_ID_CUSTOMIZE"}));
}

// Each case lists the hidden commands and the (command, group start) pairs that remain. With 2 and
// 3 hidden, 2's group start passes to 3, then on to 4, which already starts a group. With 5
// hidden, its group start is dropped, since nothing follows it.
TEST_F(CommandBarsTest, RemovedGroupStartPassesToTheNextControl) {
    const auto item = [](int command, bool group) {
        LayoutItem i;
        i.command = command;
        i.beginGroup = group;
        return i;
    };
    const std::vector<LayoutItem> items = {item(1, false), item(2, true), item(3, false),
                                           item(4, true), item(5, true)};
    const struct {
        QSet<int> hidden;
        QList<std::pair<int, bool>> kept;
    } cases[] = {
        {{2}, {{1, false}, {3, true}, {4, true}, {5, true}}},
        {{2, 3}, {{1, false}, {4, true}, {5, true}}},
        {{1}, {{2, true}, {3, false}, {4, true}, {5, true}}},
        {{5}, {{1, false}, {2, true}, {3, false}, {4, true}}},
        {{1, 2, 3, 4, 5}, {}},
    };
    for (const auto& c : cases) {
        QList<std::pair<int, bool>> kept;
        for (const LayoutItem& i : RemoveHiddenItems(items, c.hidden))
            kept << std::make_pair(i.command, i.beginGroup);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(CommandBarsTest, ItemPopupsOfferTheEntriesOfTheCurrentTool) {
    build(false);
    QMenu* opacity = bars->popupMenu("EDIT_ITEMOPACITY");
    QMenu* size = bars->popupMenu("EDIT_ITEMSIZE");
    // A line tool switches the opacity popup to the line entries and their tear-off id.
    tool = ID_TOOLS_MOVELINES;
    bars->fillAttributePopup(opacity, "EDIT_ITEMOPACITY");
    QStringList lines = controlsOf(opacity);
    EXPECT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.first(), QStringLiteral("ID_EDIT_LINEOPACITY_AUTO"));
    EXPECT_EQ(lines.last(), QStringLiteral("ID_EDIT_LINEOPACITY_0"));
    EXPECT_EQ(opacity->property("tearOffBarId").toInt(), 6327);
    tool = ID_TOOLS_PAN;
    bars->fillAttributePopup(opacity, "EDIT_ITEMOPACITY");
    EXPECT_EQ(controlsOf(opacity).first(), QStringLiteral("ID_EDIT_DOTOPACITY_AUTO"));
    // Back on a dot tool, both the entries and the tear-off id switch back.
    EXPECT_EQ(opacity->property("tearOffBarId").toInt(), 1327);
    bars->fillAttributePopup(size, "EDIT_ITEMSIZE");
    EXPECT_EQ(controlsOf(size),
              (QStringList{"ID_EDIT_DOTSIZE_AUTO", "ID_EDIT_DOTSIZE_9", "ID_EDIT_DOTSIZE_7",
                           "ID_EDIT_DOTSIZE_5", "ID_EDIT_DOTSIZE_3", "ID_EDIT_DOTSIZE_1"}));
    tool = ID_TOOLS_SELECTLINES;
    bars->fillAttributePopup(size, "EDIT_ITEMSIZE");
    EXPECT_EQ(controlsOf(size).at(1), QStringLiteral("ID_EDIT_LINESIZE_5"));
    EXPECT_EQ(size->property("tearOffBarId").toInt(), 6326);
}

TEST_F(CommandBarsTest, RouterDisablesWhatNobodyHandles) {
    build(false);
    target.handled = {ID_FILE_SAVELAYOUT, ID_TOOLS_PAN, ID_EDIT_UNDO};
    target.checked = {ID_TOOLS_PAN};
    target.disabled = {ID_EDIT_UNDO};
    // Commands no target handles end up disabled, and a target's disabled or checked state reaches
    // the action.
    router->updateAll();
    EXPECT_TRUE(registry->action(ID_FILE_SAVELAYOUT)->isEnabled());
    EXPECT_FALSE(registry->action(ID_FILE_RENDER)->isEnabled());
    EXPECT_FALSE(registry->action(ID_EDIT_UNDO)->isEnabled());
    EXPECT_TRUE(registry->action(ID_TOOLS_PAN)->isChecked());

    // A disabled or unhandled command does not run, whatever fires it.
    EXPECT_FALSE(router->execute(ID_EDIT_UNDO));
    EXPECT_FALSE(router->execute(ID_FILE_RENDER));
    EXPECT_TRUE(router->execute(ID_FILE_SAVELAYOUT));
    EXPECT_EQ(target.ranIds(), std::vector<int>{ID_FILE_SAVELAYOUT});

    // The pass after a command and the pass of a menu that opens pick up new states.
    target.handled.insert(ID_FILE_RENDER);
    // Triggering any command runs an update pass afterwards, which picks up the newly handled
    // ID_FILE_RENDER.
    registry->action(ID_TOOLS_PAN)->trigger();
    EXPECT_TRUE(registry->action(ID_FILE_RENDER)->isEnabled());
    target.handled.remove(ID_FILE_RENDER);
    // Emitting aboutToShow stands for opening the menu; the router's watch on it runs another
    // pass.
    emit bars->popupMenu("FILE")->aboutToShow();
    EXPECT_FALSE(registry->action(ID_FILE_RENDER)->isEnabled());

    // Two targets: the first that handles a command takes it.
    FakeCommandTarget second;
    second.handled = {ID_FILE_SAVELAYOUT, ID_HELP_ABOUT};
    router->setRoute([&] { return std::vector<CommandTarget*>{&target, &second}; });
    router->execute(ID_FILE_SAVELAYOUT);
    router->execute(ID_HELP_ABOUT);
    EXPECT_EQ(second.ranIds(), std::vector<int>{ID_HELP_ABOUT});
}

TEST_F(CommandBarsTest, KeyBindings) {
    build(false);
    // Every command is handled, so each key below runs its command and no other.
    for (const LayoutCommand& c : registry->layout().commands) target.handled.insert(c.id);
    showActive();
    router->updateAll();
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int command;
    };
    // The keypad keys carry KeypadModifier, so Num + and the plain Equal key are separate bindings
    // for zooming in.
    const Case cases[] = {
        {Qt::Key_S, Qt::ControlModifier, ID_FILE_SAVELAYOUT},
        {Qt::Key_Backspace, Qt::AltModifier, ID_EDIT_UNDO},
        {Qt::Key_Insert, Qt::ShiftModifier, ID_EDIT_PASTE},
        {Qt::Key_Delete, Qt::NoModifier, ID_EDIT_DELETE},
        {Qt::Key_PageDown, Qt::ShiftModifier, ID_EDIT_NEXTSTYLE},
        {Qt::Key_O, Qt::ControlModifier, ID_MORPH_OPTIONS},
        {Qt::Key_Return, Qt::NoModifier, ID_MORPH_JUMPENDPICS},
        {Qt::Key_Enter, Qt::KeypadModifier, ID_MORPH_JUMPENDPICS},
        {Qt::Key_Plus, Qt::KeypadModifier, ID_PICTURE_ZOOMIN},
        {Qt::Key_Equal, Qt::NoModifier, ID_PICTURE_ZOOMIN},
        {Qt::Key_Minus, Qt::KeypadModifier, ID_PICTURE_ZOOMOUT},
        {Qt::Key_Minus, Qt::NoModifier, ID_PICTURE_ZOOMOUT},
        {Qt::Key_BracketRight, Qt::NoModifier, ID_MORPH_JUMPNEXTKEYFRAME},
        {Qt::Key_Comma, Qt::NoModifier, ID_PICTURE_INPUTMOVIE_PREVKEYFRAME},
        {Qt::Key_P, Qt::NoModifier, ID_TOOLS_PAN},
        {Qt::Key_F, Qt::NoModifier, ID_TOOLS_DRAWLINES},
        {Qt::Key_F1, Qt::NoModifier, ID_HELP_HELP},
    };
    for (const Case& c : cases) {
        target.ran.clear();
        QTest::keyClick(window.get(), Qt::Key(c.key), c.modifiers);
        // Exactly one command must run per key, which catches a key bound twice.
        EXPECT_EQ(target.ranIds(), std::vector<int>{c.command})
            << QKeySequence(c.key | c.modifiers).toString().toStdString();
    }

    // Typing into the zoom box reaches the box: no tool is chosen, Enter confirms the zoom.
    auto* zoom = bars->toolBar("TB_STANDARD")->findChild<QComboBox*>("zoomBox");
    zoom->lineEdit()->setFocus();
    zoom->lineEdit()->clear();
    target.ran.clear();
    // The typed P must reach the box and not choose the pan tool.
    QTest::keyClicks(zoom->lineEdit(), "p150");
    EXPECT_EQ(zoom->currentText(), QStringLiteral("p150"));
    QTest::keyClick(zoom->lineEdit(), Qt::Key_Return);
    ASSERT_EQ(target.ranIds(), std::vector<int>{ID_PICTURE_ZOOM});
    // The zoom command receives the typed text through its run data.
    EXPECT_EQ(target.ran[0].second.text, QStringLiteral("p150"));
    // While the user types, an update leaves the box alone.
    CommandUpdate u;
    u.id = ID_PICTURE_ZOOM;
    u.text = QStringLiteral("100%");
    // applyUpdate leaves the box alone while its line edit has focus. Once focus moves to the
    // window, the same update replaces the text.
    registry->applyUpdate(u);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("p150"));
    window->setFocus();
    registry->applyUpdate(u);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
}

TEST_F(CommandBarsTest, BarStateGate) {
    const QByteArray off = CurrentBarState(false);
    QByteArray other = off;
    // Byte 9 lies inside the version word at offsets 8 to 11, so only the version differs.
    other[9] = 7;
    const struct {
        QByteArray saved;
        bool beginner;
        bool loads;
    } cases[] = {
        {off, false, true},
        {off + QByteArray("extra"), false, true},
        {off, true, false},                     // beginner mode never loads
        {CurrentBarState(true), false, false},  // saved under the other mode
        {off.left(11), false, false},           // short
        {QByteArray(), false, false},           // missing
        {other, false, false},                  // another layout version
    };
    for (const auto& c : cases) EXPECT_EQ(BarStateMatches(c.saved, c.beginner), c.loads);

    // A round trip through the settings restores toolbar visibility and the shortcuts.
    QTemporaryDir dir;
    QSettings settings(dir.filePath("s.ini"), QSettings::IniFormat);
    build(false);
    // Saves a hidden toolbar and an extra shortcut, so the restore that follows can be told apart
    // from the defaults.
    bars->toolBar("TB_TOOLS")->setVisible(false);
    std::vector<ShortcutBinding> keys = registry->shortcuts();
    keys.push_back({ID_FILE_OPENLAYOUT, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)});
    registry->setShortcuts(keys);
    SaveCommandBarState(settings, *window, *registry, false);

    // Resets the shortcuts and rebuilds, so the toolbar is shown again before loading.
    registry->setShortcuts(DefaultShortcuts(registry->layout()));
    build(false);
    EXPECT_TRUE(bars->toolBar("TB_TOOLS")->isVisibleTo(window.get()));
    // Beginner mode refuses the saved state and leaves the default shortcuts in place.
    EXPECT_FALSE(LoadCommandBarState(settings, *window, *registry, true));
    EXPECT_EQ(registry->shortcuts().size(), 47u);
    // With beginner mode off, both the hidden toolbar and the extra shortcut come back.
    ASSERT_TRUE(LoadCommandBarState(settings, *window, *registry, false));
    EXPECT_FALSE(bars->toolBar("TB_TOOLS")->isVisibleTo(window.get()));
    EXPECT_EQ(registry->shortcuts(), keys);
}

// Every item of every menu, submenus and the lists filled as they open included, has an Alt
// letter, and Alt and a letter choose an item only where no other item of its menu has that
// letter; otherwise Qt just moves the highlight between them, and disabled items count too.
TEST_F(CommandBarsTest, EveryItemOfAMenuHasAnAcceleratorOfItsOwn) {
    const CommandLayout& layout = registry->layout();
    auto expectNoneShared = [](QWidget* menu, const QString& where) {
        QStringList texts;
        QStringList without;
        for (QAction* a : menu->actions()) {
            if (!a->isVisible() || a->isSeparator()) continue;
            texts << a->text();
            // A control in the menu (the colour grid) is reached with the arrow keys.
            if (QKeySequence::mnemonic(a->text()).isEmpty() && !qobject_cast<QWidgetAction*>(a))
                without << a->text();
        }
        const QStringList shared = SharedMnemonics(texts);
        EXPECT_TRUE(shared.isEmpty()) << where.toStdString() << ":\n"
                                      << shared.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(without.isEmpty()) << where.toStdString() << " without a letter:\n"
                                       << without.join(QLatin1Char('\n')).toStdString();
    };
    // The same checks run again with longer texts, so mnemonic clashes that only show with other
    // wording are found too.
    const std::string longer = LongerTexts(BuiltInLanguageText());
    for (const char* language : {BuiltInLanguageText(), longer.c_str()}) {
        ASSERT_EQ(LoadLanguageText(language), 0);
        // The registry is relocalised after each language load, before the bars are rebuilt.
        registry->localize();
        for (bool beginner : {false, true}) {
            build(beginner);
            const QString set = QString::fromLatin1(beginner ? "beginner " : "full ") +
                                (language == longer.c_str() ? "longer" : "English");
            expectNoneShared(window->menuBar(), set + " menu bar");
            for (const LayoutPopup& p : layout.popups) {
                QMenu* menu = bars->popupMenu(p.name);
                // Opening fills the lists, and the item popups with the entries for dots or,
                // under a line tool, for lines.
                for (int current : {ID_TOOLS_PAN, ID_TOOLS_MOVELINES}) {
                    tool = current;
                    emit menu->aboutToShow();
                    expectNoneShared(menu, set + " " + p.name);
                }
            }
            for (const LayoutContextMenu& m : layout.contextMenus)
                expectNoneShared(bars->contextMenu(m.command), set + " " + m.caption);
        }
    }
}

// The size entries of the Timeline menu set the layout's output size, and the menu says so.
TEST_F(CommandBarsTest, TheSizeMenuNamesTheOutputSize) {
    build(false);
    QMenu* size = bars->popupMenu("TIMELINE_SIZE");
    // Title, tool tip and status tip are all checked, since each comes from the language table
    // separately.
    for (const QString& text : {PlainTitle(size->title()), size->menuAction()->toolTip(),
                                size->menuAction()->statusTip()}) {
        EXPECT_TRUE(text.contains(QStringLiteral("output size"), Qt::CaseInsensitive))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("thumbnail"), Qt::CaseInsensitive))
            << text.toStdString();
    }
}

TEST_F(CommandBarsTest, ContextMenusRunOrReturnTheChosenCommand) {
    build(false);
    showActive();
    // Only these two commands are handled, which fixes which picture-menu entries are enabled.
    target.handled = {ID_PICTURE_LOADPICTURE, ID_PICTURE_ZOOMQUICK100};
    router->updateAll();
    // Choose the second entry of the picture's context menu with the keyboard.
    auto chooseSecond = [] {
        QTimer::singleShot(50, [] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_TRUE(popup);
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        });
    };
    chooseSecond();
    EXPECT_EQ(bars->showContextMenu(IDR_POPPICTURE, QPoint(10, 10), true), ID_PICTURE_ZOOMQUICK100);
    // With returnCommand, the choice comes back and nothing runs.
    EXPECT_TRUE(target.ran.empty());
    chooseSecond();
    EXPECT_EQ(bars->showContextMenu(IDR_POPPICTURE, QPoint(10, 10), false),
              ID_PICTURE_ZOOMQUICK100);
    // Without returnCommand, the chosen command runs through the router as well as being returned.
    EXPECT_EQ(target.ranIds(), std::vector<int>{ID_PICTURE_ZOOMQUICK100});
}

TEST_F(CommandBarsTest, CustomizeDialogListsCategoriesAndSetsKeys) {
    build(false);
    CustomizeDialog dialog(*registry, *bars, window.get());
    const QStringList categories = dialog.categories();
    EXPECT_EQ(categories,
              (QStringList{"File", "Edit", "View", "Timeline", "Morph", "Picture", "Preview",
                           "Tools", "Share", "Window", "Help", "Context Menus", "All Commands"}));
    EXPECT_EQ(dialog.commandsOf(categories.size() - 1).size(), CommandIdCount - 1);
    EXPECT_TRUE(dialog.commandsOf(0).contains(ID_FILE_SAVELAYOUT));

    // Ctrl+S belongs to Save Layout: the dialog names it and asks before taking the key. No
    // leaves it there; Yes moves it to Open Layout. Reset All brings the defaults back.
    ScriptedAnswers boxes;
    ScopedUiServices scripted(&boxes, nullptr, nullptr);
    auto keysOf = [this](int id) {
        int count = 0;
        for (const ShortcutBinding& b : registry->shortcuts()) count += b.command == id;
        return count;
    };
    // Selects Open Layout in the first category, File, before keys are assigned to it.
    dialog.selectCommand(0, ID_FILE_OPENLAYOUT);
    // The first box is answered No and leaves Ctrl+S with Save Layout; the second is answered Yes
    // and moves it.
    for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
        boxes.answers.push_back(answer);
        dialog.assignKeys(QKeySequence(Qt::CTRL | Qt::Key_S));
        const bool taken = answer == MessageAnswer::Yes;
        EXPECT_EQ(keysOf(ID_FILE_SAVELAYOUT), taken ? 0 : 1);
        EXPECT_EQ(keysOf(ID_FILE_OPENLAYOUT), taken ? 1 : 0);
    }
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_TRUE(boxes.shown[0].contains(QStringLiteral("\"Save Layout\"")));
    EXPECT_TRUE(boxes.shown[0].contains(QStringLiteral("\"Open Layout\"")));
    EXPECT_TRUE(boxes.shown[0].contains(
        QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText)));
    // A free key is given without a question; the menus show the keys as they are now.
    dialog.assignKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
    EXPECT_EQ(boxes.shown.size(), 2);
    // Open Layout now holds two keys, but its menu text shows only Ctrl+S.
    EXPECT_EQ(registry->action(ID_FILE_OPENLAYOUT)->text(),
              "&Open Layout...\t" +
                  QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText));
    EXPECT_EQ(registry->action(ID_FILE_SAVELAYOUT)->text(), QStringLiteral("&Save Layout"));
    EXPECT_EQ(registry->action(ID_EDIT_UNDO)->text(), QStringLiteral("&Undo\tCtrl+Z"));
    dialog.removeSelectedKeys();
    // Removing keys and then resetting brings back the default shortcuts and the menu texts that
    // show them.
    dialog.resetKeys();
    EXPECT_EQ(registry->shortcuts(), DefaultShortcuts(registry->layout()));
    EXPECT_EQ(registry->action(ID_FILE_SAVELAYOUT)->text(), QStringLiteral("&Save Layout\tCtrl+S"));
    EXPECT_EQ(registry->action(ID_FILE_OPENLAYOUT)->text(), QStringLiteral("&Open Layout..."));
    dialog.resize(640, 420);
    dialog.show();
    EXPECT_TRUE(dialog.grab().toImage().save(ScreenshotFile("customize_dialog.png")));
    // Switches to the second tab and selects Undo before the second screenshot.
    dialog.findChild<QTabWidget*>()->setCurrentIndex(1);
    dialog.selectCommand(1, ID_EDIT_UNDO);
    EXPECT_TRUE(dialog.grab().toImage().save(ScreenshotFile("customize_dialog_commands.png")));
}

}  // namespace
