#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/commands/command_bars.h"
#include "app/commands/command_router.h"
#include "app/frame/command_bar_host.h"
#include "app/frame/frame_test_support.h"
#include "app/frame/main_frame.h"
#include "app/panes/pane_content.h"
#include "app/workspace/mdi_background.h"
#include "app/workspace/picture_workspace.h"
#include "app/workspace/window_rules.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/settings/password_store.h"

namespace {

// A pane window that takes a set of commands and records them.
class RouteProbe : public QWidget, public CommandTarget {
public:
    RouteProbe(const char* name, QWidget* parent) : QWidget(parent) { setObjectName(name); }
    bool onCommand(int, const CommandArgs&) override { return true; }
    bool onUpdateCommand(CommandUpdate&) override { return true; }
};

class FrameWindowsTest : public ::testing::Test {
protected:
    FrameWindowsTest()
        : m_scope(engine), m_services(&boxes, &dialogs, nullptr), frame(nullptr, nullptr) {
        engine.beginnerMode = 0;
        engine.morphTypes = {0, 1};
        engine.spans = {10, 4};
        frame.resize(1000, 700);
    }
    ~FrameWindowsTest() override {
        SetPaneContentFactory(131, nullptr);
        SetPaneContentFactory(132, nullptr);
    }
    void open() {
        ASSERT_TRUE(frame.acquireLayout());
        frame.openLayoutFile(QStringLiteral("/tmp/two.tvl"));
    }

    FrameFakeEngine engine;
    ScopedEngineApi m_scope;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    ScopedUiServices m_services;
    MainFrame frame;
};

TEST_F(FrameWindowsTest, LinkedMorphFirstPictureIsThePreviousMorphsSecond) {
    open();
    ChildFrame* end0 = frame.findPictureFrame(0, 1, -1, false);
    ASSERT_NE(end0, nullptr);
    EXPECT_EQ(frame.findPictureFrame(1, 0, -1, true), end0);
    EXPECT_EQ(frame.findPictureFrame(1, 0, -1, false), nullptr);
    EXPECT_EQ(frame.openChildFrame(1, 0, -1, true), end0);
    ChildFrame* end1 = frame.openChildFrame(1, 1, -1, true);
    EXPECT_NE(end1, end0);
    EXPECT_EQ(frame.pictureWindows().size(), 3u);
}

TEST_F(FrameWindowsTest, WithoutTabsTheMorphPicturesShareTheClientArea) {
    frame.onViewTabs(ID_VIEW_TABS_NONE);
    frame.show();
    open();
    ChildFrame* first = frame.findPictureFrame(0, 0, -1, false);
    ChildFrame* second = frame.findPictureFrame(0, 1, -1, false);
    const QRect client = frame.workspace()->clientRect();
    const QRect left = frame.workspace()->frameGeometry(first);
    const QRect right = frame.workspace()->frameGeometry(second);
    EXPECT_EQ(left.left(), client.left());
    EXPECT_EQ(left.width() + right.width(), client.width());
    EXPECT_EQ(right.left(), left.left() + left.width());
    EXPECT_EQ(left.height(), client.height());
    EXPECT_EQ(frame.workspace()->activeFrame(), first);
}

TEST_F(FrameWindowsTest, RouteOffersTimelineAndPreviewUnlessHidden) {
    SetPaneContentFactory(131, [](int, QWidget* parent) { return new RouteProbe("t", parent); });
    SetPaneContentFactory(132, [](int, QWidget* parent) { return new RouteProbe("p", parent); });
    frame.show();
    open();
    std::vector<CommandTarget*> route = frame.commandRoute();
    ASSERT_EQ(route.size(), 2u);
    EXPECT_EQ(dynamic_cast<QWidget*>(route[0])->objectName(), QStringLiteral("t"));
    EXPECT_EQ(dynamic_cast<QWidget*>(route[1])->objectName(), QStringLiteral("p"));
    frame.pane(131)->close();
    route = frame.commandRoute();
    ASSERT_EQ(route.size(), 1u);
    EXPECT_EQ(dynamic_cast<QWidget*>(route[0])->objectName(), QStringLiteral("p"));
    // Closing the pane by its close box clears the setting; View Timeline brings it back.
    EXPECT_EQ(frame.settingsView().showTimeline, 0);
}

// A click in a picture, or on its tab, of any group or window makes it the active one: the
// commands go to it, the title names it, and the Window menu lists every window with it ticked.
TEST_F(FrameWindowsTest, ClickedPictureBecomesActiveAndTheWindowMenuFollows) {
    CommandBarHost::install();
    frame.buildCommandBars();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    open();
    CommandBarHost& host = CommandBarHost::forFrame(frame);
    ChildFrame* start = frame.findPictureFrame(0, 0, -1, false);
    ChildFrame* end = frame.findPictureFrame(0, 1, -1, false);
    start->setCaption(QStringLiteral("Starting Picture - a&b.jpg"));
    end->setCaption(QStringLiteral("Ending Picture - c.jpg"));
    PictureWorkspace* workspace = frame.workspace();
    const QString application = QApplication::applicationName();
    for (int mode : {ID_VIEW_TABS_GROUPS, ID_VIEW_TABS_REGULAR, ID_VIEW_TABS_NONE}) {
        frame.onViewTabs(mode);
        if (mode == ID_VIEW_TABS_NONE) frame.openMorphPictures(0);
        QApplication::processEvents();
        workspace->activate(start);
        ASSERT_EQ(workspace->activeFrame(), start);
        if (mode == ID_VIEW_TABS_REGULAR) {
            // One window shows at a time: the user picks the other by its tab.
            auto* bar = workspace->mdiArea()->findChild<QTabBar*>();
            ASSERT_NE(bar, nullptr);
            for (int tab = 0; tab < bar->count(); ++tab)
                if (bar->tabText(tab) == end->windowTitle())
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        } else {
            QTest::mouseClick(end->view(), Qt::LeftButton, {}, QPoint(10, 10));
        }
        EXPECT_EQ(workspace->activeFrame(), end) << mode;
        if (mode != ID_VIEW_TABS_NONE) {
            EXPECT_EQ(frame.windowTitle(), application + " - [" + end->windowTitle() + "]");
        }
        if (mode == ID_VIEW_TABS_GROUPS) {
            // The start picture's tab is already the current one of its group.
            auto* group = qobject_cast<QTabWidget*>(
                workspace->tabClient()->widget(workspace->tabClient()->tabGroupIndex(start)));
            ASSERT_NE(group, nullptr);
            QTabBar* bar = group->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, {},
                              bar->tabRect(group->indexOf(start)).center());
            EXPECT_EQ(workspace->activeFrame(), start);
            EXPECT_EQ(frame.windowTitle(), application + " - [" + start->windowTitle() + "]");
            workspace->activate(end);
        }

        // Windows... works in every mode; the menu's list names both windows, the active ticked.
        host.router().updateAll();
        EXPECT_TRUE(host.registry().action(ID_WINDOW_WINDOWMGR)->isEnabled()) << mode;
        QMenu* menu = host.bars().popupMenu(QStringLiteral("WINDOW"));
        emit menu->aboutToShow();
        QList<QAction*> entries;
        for (QAction* a : menu->actions())
            if (a->isVisible() && !a->isSeparator() && host.registry().commandOf(a) == 0)
                entries << a;
        ASSERT_EQ(entries.size(), 2) << mode;
        EXPECT_FALSE(host.registry().action(XTP_ID_WINDOWLIST)->isVisible());
        QAction* startEntry = nullptr;
        for (QAction* entry : entries) {
            const bool isStart = entry->text().contains(QStringLiteral("a&&b.jpg"));
            if (isStart) startEntry = entry;
            EXPECT_EQ(entry->isChecked(), !isStart) << entry->text().toStdString();
        }
        ASSERT_NE(startEntry, nullptr);
        startEntry->trigger();
        EXPECT_EQ(workspace->activeFrame(), start) << mode;
    }
}

// Once the layout is closed the title names no picture, whichever way the pictures were shown.
TEST_F(FrameWindowsTest, ClosingTheLayoutLeavesThePlainTitle) {
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QString application = QApplication::applicationName();
    for (int mode : {ID_VIEW_TABS_GROUPS, ID_VIEW_TABS_REGULAR, ID_VIEW_TABS_NONE}) {
        frame.onViewTabs(mode);
        open();
        ChildFrame* start = frame.findPictureFrame(0, 0, -1, false);
        start->setCaption(QStringLiteral("Starting Picture - a.jpg"));
        frame.workspace()->activate(start);
        // Without tabs the title names a picture only while its window fills the area.
        if (mode == ID_VIEW_TABS_NONE) frame.workspace()->maximize(start);
        QApplication::processEvents();
        ASSERT_TRUE(frame.windowTitle().contains(QStringLiteral("a.jpg")))
            << mode << " " << frame.windowTitle().toStdString();
        EXPECT_TRUE(frame.closeLayout(true));
        QApplication::processEvents();
        EXPECT_EQ(frame.windowTitle(), application) << mode;
    }
}

// A layout opened while the frame is still hidden (the command line at start-up) is split into
// halves once the frame has its size, as an open from the menu does.
TEST_F(FrameWindowsTest, WithoutTabsALayoutOpenedBeforeTheFrameShowsSplitsOnceShown) {
    frame.onViewTabs(ID_VIEW_TABS_NONE);
    open();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QApplication::processEvents();
    const QRect client = frame.workspace()->clientRect();
    const auto [left, right] = SideBySideRects(client);
    EXPECT_EQ(frame.workspace()->frameGeometry(frame.findPictureFrame(0, 0, -1, false)), left);
    EXPECT_EQ(frame.workspace()->frameGeometry(frame.findPictureFrame(0, 1, -1, false)), right);
    // Once the user works in them the windows stay where they are.
    QTest::mouseClick(frame.findPictureFrame(0, 1, -1, false)->view(), Qt::LeftButton);
    frame.resize(900, 600);
    QApplication::processEvents();
    EXPECT_EQ(frame.workspace()->frameGeometry(frame.findPictureFrame(0, 1, -1, false)), right);
}

// Every pane comes back at the next start as it was: shown or closed, docked or floating, at
// its place; a pane brought back later in the run comes back there too.
TEST_F(FrameWindowsTest, PanesComeBackWhereTheyWereAtTheNextStart) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QSettings(path, QSettings::IniFormat).setValue(QStringLiteral("beginnermode"), 0);
    auto start = [&path] {
        auto made = std::make_unique<MainFrame>(
            std::make_unique<QSettings>(path, QSettings::IniFormat), nullptr);
        made->resize(760, 560);
        made->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.get()));
        EXPECT_TRUE(made->acquireLayout());
        made->openLayoutFile(QStringLiteral("/tmp/two.tvl"));
        QApplication::processEvents();
        return made;
    };
    const QRect previewPlace(430, 120, 300, 240);
    const QRect stepsPlace(60, 300, 260, 180);
    {
        auto first = start();
        first->pane(PreviewPaneId)->setFloating(true);
        first->pane(PreviewPaneId)->setGeometry(previewPlace);
        first->addDockWidget(Qt::TopDockWidgetArea, first->pane(TimelinePaneId));
        first->showStepsPane(QStringLiteral("1. Pick two photos"), QStringLiteral("Steps"),
                             QStringLiteral("Wizard Steps"));
        first->pane(StepsPaneId)->setFloating(true);
        first->pane(StepsPaneId)->setGeometry(stepsPlace);
        QApplication::processEvents();
        EXPECT_EQ(first->settingsView().showPreview, 1);
        first->closePane(StepsPaneId);
        EXPECT_TRUE(first->close());
    }
    EXPECT_EQ(QSettings(path, QSettings::IniFormat).value("showpreview").toInt(), 1);
    {
        auto second = start();
        QDockWidget* preview = second->pane(PreviewPaneId);
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(preview->isFloating());
        EXPECT_FALSE(preview->isHidden());
        EXPECT_EQ(preview->geometry(), previewPlace);
        EXPECT_EQ(second->dockWidgetArea(second->pane(TimelinePaneId)), Qt::TopDockWidgetArea);
        second->showStepsPane(QStringLiteral("2."), QStringLiteral("Steps"), QString());
        ASSERT_NE(second->pane(StepsPaneId), nullptr);
        EXPECT_TRUE(second->pane(StepsPaneId)->isFloating());
        EXPECT_EQ(second->pane(StepsPaneId)->geometry(), stepsPlace);
        // Closed by its close box: gone at the next start.
        preview->close();
        EXPECT_EQ(second->settingsView().showPreview, 0);
        EXPECT_TRUE(second->close());
    }
    auto third = start();
    EXPECT_EQ(third->pane(PreviewPaneId), nullptr);
    // View Preview brings it back floating where it was.
    third->settings().showPreview = 1;
    third->showPreview();
    ASSERT_NE(third->pane(PreviewPaneId), nullptr);
    EXPECT_TRUE(third->pane(PreviewPaneId)->isFloating());
    EXPECT_EQ(third->pane(PreviewPaneId)->geometry(), previewPlace);
    EXPECT_TRUE(third->close());
}

// What changes without any input reaching the program (the window manager sizing a floating
// pane, a mode set by code) is in the settings file a moment later, not only at quit.
TEST_F(FrameWindowsTest, ChangesWithoutInputAreWrittenAMomentLater) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    MainFrame kept(std::make_unique<QSettings>(path, QSettings::IniFormat), nullptr);
    kept.resize(760, 560);
    kept.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept));
    ASSERT_TRUE(kept.acquireLayout());
    kept.openLayoutFile(QStringLiteral("/tmp/two.tvl"));
    QDockWidget* preview = kept.pane(PreviewPaneId);
    ASSERT_NE(preview, nullptr);
    preview->setFloating(true);
    QApplication::processEvents();
    preview->setGeometry(QRect(430, 120, 300, 240));
    kept.onViewTabs(ID_VIEW_TABS_NONE);
    const QByteArray place = preview->saveGeometry();
    QSettings written(path, QSettings::IniFormat);
    auto isWritten = [&] {
        written.sync();
        return written.value(QStringLiteral("Panes/PreviewPane/window")).toByteArray() == place &&
               written.value(QStringLiteral("viewtabs")).toInt() == ID_VIEW_TABS_NONE;
    };
    EXPECT_TRUE(QTest::qWaitFor(isWritten, 2000));
    EXPECT_TRUE(written.value(QStringLiteral("Panes/PreviewPane/floating")).toBool());
}

// The preview as a window of the workspace comes back where the user last put it.
TEST_F(FrameWindowsTest, UndockedPreviewComesBackWhereItWas) {
    frame.settings().dockPreview = 0;
    frame.onViewTabs(ID_VIEW_TABS_NONE);
    frame.show();
    open();
    ASSERT_NE(frame.undockedPreview(), nullptr);
    const QRect moved(200, 40, 260, 220);
    frame.workspace()->setFrameGeometry(frame.undockedPreview(), moved);
    EXPECT_TRUE(frame.closeLayout(true));
    EXPECT_EQ(frame.settingsView().rectPreview, moved);
    open();
    ASSERT_NE(frame.undockedPreview(), nullptr);
    EXPECT_EQ(frame.workspace()->frameGeometry(frame.undockedPreview()), moved);
}

// Help, FAQ and the tutorial are tabs of one pane of their own under the preview, so that the
// steps and the preview can be seen at once, whichever came first; they stay while layouts
// close and open. Meanwhile their column runs the whole height, the timeline under the pictures
// only, so that both keep room in a small window; once they close, the timeline runs the whole
// width again.
TEST_F(FrameWindowsTest, HelpPanesAreTabsOfOnePaneBesideThePreview) {
    frame.show();
    open();
    frame.showHelpPane(ID_HELP_HELP);
    frame.showHelpPane(ID_HELP_FAQ);
    frame.showHelpPane(ID_HELP_TUTORIAL);
    QDockWidget* tutorial = frame.pane(TutorialPaneId);
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(frame.tabifiedDockWidgets(tutorial).size(), 2);
    for (const char* when : {"the preview there first", "the preview made after"}) {
        SCOPED_TRACE(when);
        QDockWidget* preview = frame.pane(PreviewPaneId);
        ASSERT_NE(preview, nullptr);
        EXPECT_TRUE(frame.tabifiedDockWidgets(preview).isEmpty());
        QApplication::processEvents();
        EXPECT_TRUE(preview->isVisible());
        EXPECT_TRUE(tutorial->isVisible());
        // The preview first, the steps after it.
        EXPECT_LT(preview->geometry().bottom(), tutorial->geometry().top());
        ASSERT_NE(frame.pane(TimelinePaneId), nullptr);
        EXPECT_LT(frame.pane(TimelinePaneId)->geometry().right(), tutorial->geometry().left());
        EXPECT_TRUE(frame.closeLayout(true));
        EXPECT_EQ(frame.pane(TutorialPaneId), tutorial);
        EXPECT_EQ(frame.tabifiedDockWidgets(tutorial).size(), 2);
        open();
    }
    for (const int id : {HelpPaneId, FaqPaneId, TutorialPaneId}) frame.pane(id)->close();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return frame.pane(TimelinePaneId)->geometry().right() >=
               frame.pane(PreviewPaneId)->geometry().right();
    }));
}

TEST_F(FrameWindowsTest, BeginnerModeShowsNoTimeline) {
    engine.beginnerMode = 1;
    open();
    EXPECT_EQ(frame.pane(131), nullptr);
    EXPECT_NE(frame.pane(132), nullptr);
}

// Beginner mode has no timeline: Ctrl+T there says why and changes nothing. Turning beginner
// mode off brings the timeline, and from then on Ctrl+T hides and shows it; turning it on again
// takes the timeline away.
TEST_F(FrameWindowsTest, TheTimelineComesWithBeginnerModeOff) {
    engine.beginnerMode = 1;
    engine.texts["VIEW_TIMELINE_BEGINNERMODE"] = "The timeline comes with beginner mode off.";
    CommandBarHost::install();
    frame.buildCommandBars();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    open();
    CommandBarHost& host = CommandBarHost::forFrame(frame);
    QAction* view = host.registry().action(ID_VIEW_TIMELINE);
    const auto ctrlT = [this] { QTest::keyClick(&frame, Qt::Key_T, Qt::ControlModifier); };
    const auto timelineShown = [this] {
        return frame.pane(131) != nullptr && frame.pane(131)->isVisible();
    };
    const auto setBeginnerMode = [&](int on) {
        host.hooks().preferences = [this, on] { engine.beginnerMode = on; };
        host.router().execute(ID_EDIT_PREFERENCES);
        QApplication::processEvents();  // the bars are rebuilt once the command has returned
    };

    ctrlT();
    EXPECT_EQ(boxes.shown, QStringList{"The timeline comes with beginner mode off."});
    EXPECT_FALSE(timelineShown());
    EXPECT_FALSE(view->isChecked());

    setBeginnerMode(0);
    EXPECT_TRUE(timelineShown());
    EXPECT_TRUE(view->isChecked());
    for (bool shown : {false, true}) {
        ctrlT();
        EXPECT_EQ(timelineShown(), shown);
        EXPECT_EQ(view->isChecked(), shown);
    }
    EXPECT_EQ(boxes.shown.size(), 1);

    setBeginnerMode(1);
    EXPECT_EQ(frame.pane(131), nullptr);
    EXPECT_EQ(frame.settingsView().showTimeline, 1);
}

TEST_F(FrameWindowsTest, PlaybackFollowsTheLayoutAndStopsAfterItsLoops) {
    frame.show();
    open();
    engine.spans = {2, 1};
    engine.loops = 1;
    PreviewViewer* viewer = frame.previewViewer(false);
    ASSERT_NE(viewer, nullptr);
    frame.startPlayback(1);
    EXPECT_TRUE(frame.isPlaying());
    frame.onPlayTimer();
    frame.onPlayTimer();
    EXPECT_EQ(viewer->currentFrame(), 2);
    EXPECT_FALSE(frame.isPlaying());

    // A frame rate that gives no timer period never starts the playback.
    for (float rate : {0.0f, -1.0f}) {
        engine.frameRate = rate;
        frame.startPlayback(1);
        EXPECT_FALSE(frame.isPlaying()) << rate;
    }
    engine.frameRate = 25.0f;

    EXPECT_TRUE(frame.handlePreviewKey(Qt::Key_Up, Qt::AltModifier));
    EXPECT_TRUE(frame.handlePreviewKey(Qt::Key_Left, Qt::AltModifier | Qt::ControlModifier));
    EXPECT_EQ(viewer->currentFrame(), 0);
    EXPECT_FALSE(frame.handlePreviewKey(Qt::Key_Left, Qt::NoModifier));
}

TEST_F(FrameWindowsTest, StartupRunsSignupThenTheStartActionThenTheTutorial) {
    std::vector<std::string> order;
    frame.startupHooks().emailSignup = [&] { order.push_back("signup"); };
    frame.settings().onStartup = StartupNewLayout;
    frame.settings().showTutorial = 1;
    frame.runStartupAction();
    EXPECT_EQ(order, std::vector<std::string>{"signup"});
    EXPECT_TRUE(engine.layoutOpen);  // a new layout
    EXPECT_NE(frame.pane(133), nullptr);

    // With a layout open nothing new is made; a signed-up user is not asked again.
    order.clear();
    engine.calls.clear();
    frame.settings().emailSent = 1;
    frame.runStartupAction();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(engine.calls.empty());
}

}  // namespace
