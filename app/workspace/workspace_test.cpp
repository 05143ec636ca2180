/*
 * Google Test cases for the placement rules, the background tint ramp and texture, and the picture
 * workspace in its three modes. WorkspaceTest binds m_scope to a fake engine with beginner mode
 * off and gives each test an 800×600 workspace. Its add() makes a captioned picture frame and
 * hands it to addFrame, so with tab groups every new frame lands in the active group.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/workspace/mdi_background.h"
#include "app/workspace/picture_workspace.h"
#include "app/workspace/window_rules.h"
#include "ui/bridge/fake_engine_api.h"

namespace {

TEST(WindowRulesTest, SideBySideSplitGivesTheOddPixelToTheLeft) {
    // Width 801: split = 801 - 400 = 401, so the left part is 401 wide and the right starts at
    // 401.
    const auto [left, right] = SideBySideRects(QRect(0, 0, 801, 500));
    EXPECT_EQ(left, QRect(0, 0, 401, 500));
    EXPECT_EQ(right, QRect(401, 0, 400, 500));
    const auto [l2, r2] = SideBySideRects(QRect(0, 0, 800, 300));
    EXPECT_EQ(l2.width(), 400);
    EXPECT_EQ(r2.left(), 400);
}

TEST(WindowRulesTest, WindowsArePulledInsideAndCutToTheClient) {
    const QRect client(0, 0, 800, 600);
    // The right edge at 900 and the bottom edge at 700 exceed 800 and 600 by 100 each, so the
    // window shifts to (600, 400) with its size kept.
    EXPECT_EQ(PullInside(QRect(700, 500, 200, 200), client), QRect(600, 400, 200, 200));
    EXPECT_EQ(PullInside(QRect(-50, -20, 100, 100), client), QRect(0, 0, 100, 100));
    // A window wider than the client ends at the client's left edge and is cut to its 800 width;
    // the top of 10 is already inside.
    EXPECT_EQ(PullInside(QRect(-10, 10, 1000, 100), client), QRect(0, 10, 800, 100));
    EXPECT_EQ(PullInside(QRect(10, 10, 100, 100), client), QRect(10, 10, 100, 100));
}

TEST(WindowRulesTest, MorphPicturesLandInNeighbouringGroups) {
    // No group anywhere: g = -1 does not match, and it is raised to 1, so the pictures go to
    // groups 0 and 1.
    EXPECT_EQ(MorphPictureGroups(-1, -1, -1), std::make_pair(0, 1));
    EXPECT_EQ(MorphPictureGroups(0, -1, -1), std::make_pair(0, 1));
    EXPECT_EQ(MorphPictureGroups(2, -1, -1), std::make_pair(1, 2));
    // Already in the current group and the next: move one group on.
    EXPECT_EQ(MorphPictureGroups(1, 1, 2), std::make_pair(1, 2));
    // Picture 1 in group 0 and picture 2 in group 1 raise g to 1, so the pair stays at (0, 1).
    EXPECT_EQ(MorphPictureGroups(0, 0, 1), std::make_pair(0, 1));
}

TEST(WindowRulesTest, HelpPanesLookForNeighboursInOrder) {
    EXPECT_EQ(HelpPaneNeighbours(HelpPaneId), (std::vector<int>{FaqPaneId, TutorialPaneId}));
    EXPECT_EQ(HelpPaneNeighbours(TutorialPaneId), (std::vector<int>{HelpPaneId, FaqPaneId}));
    EXPECT_EQ(HelpPaneNeighbours(FaqPaneId), (std::vector<int>{HelpPaneId, TutorialPaneId}));
    EXPECT_EQ(StepsPaneNeighbours(),
              (std::vector<int>{PreviewPaneId, HelpPaneId, FaqPaneId, TutorialPaneId}));
}

TEST(MdiBackgroundTest, TintRampRunsFromFiftyFiveToEightyTwoPercent) {
    const auto white = TintRamp(Qt::white);
    EXPECT_EQ(qRed(white[0]), 139);
    EXPECT_EQ(qGreen(white[0]), 139);
    EXPECT_EQ(qBlue(white[255]), 209);
    // Each quotient is truncated before the sum: 140*127/256 + 210*128/256 = 69 + 105.
    EXPECT_EQ(qRed(white[128]), 174);
    const auto black = TintRamp(Qt::black);
    // Only the RGB bits are compared, so the alpha of each entry does not matter.
    for (QRgb entry : black) EXPECT_EQ(entry & 0xFFFFFFu, 0u);
    const QImage texture = BackgroundTexture(QColor(200, 100, 50));
    EXPECT_EQ(texture.size(), QSize(128, 128));
    // The texture is a 128×128 indexed image whose colour table is the tint ramp of the given
    // colour.
    EXPECT_EQ(texture.colorTable().value(255), qRgb(164, 81, 40));
}

class WorkspaceTest : public ::testing::Test {
protected:
    // Members are built in declaration order: engine, then m_scope, then workspace. So the
    // workspace is created only after the fake engine is bound.
    WorkspaceTest() : m_scope(engine) {
        engine.beginnerMode = 0;
        workspace.resize(800, 600);
    }
    ChildFrame* add(int morph, int side) {
        auto* frame = new ChildFrame(ChildFrame::Kind::Picture, PictureRef{morph, side, -1});
        frame->setCaption(QStringLiteral("Picture %1.%2").arg(morph).arg(side));
        workspace.addFrame(frame);
        return frame;
    }
    FakeEngineApi engine;
    ScopedEngineApi m_scope;
    PictureWorkspace workspace;
};

TEST_F(WorkspaceTest, TabGroupOperations) {
    workspace.setMode(PictureWorkspace::TabGroups);
    PictureTabClient* tabs = workspace.tabClient();
    ChildFrame* a = add(0, 0);
    ChildFrame* b = add(0, 1);
    EXPECT_EQ(tabs->tabGroupIndex(nullptr), -1);
    EXPECT_EQ(tabs->tabGroupIndex(a), 0);
    EXPECT_EQ(tabs->groupCount(), 1);
    // A group index equal to the count asks for a new group after the last.
    tabs->moveToTabGroup(b, tabs->groupCount());  // a new group beside the last
    EXPECT_EQ(tabs->groupCount(), 2);
    EXPECT_EQ(tabs->tabGroupIndex(b), 1);
    tabs->selectTab(b);
    EXPECT_EQ(tabs->activeTabGroupIndex(), 1);
    // Cascading in groups mode gathers every tab into one group and drops the emptied ones.
    workspace.cascade();  // everything into group 0
    EXPECT_EQ(tabs->groupCount(), 1);
    EXPECT_EQ(tabs->tabGroupIndex(b), 0);
    // This frame is never given to the workspace, so it has no tab; it lives on the stack and goes
    // at the end of the test.
    ChildFrame loose(ChildFrame::Kind::Picture, PictureRef{3, 0, -1});
    EXPECT_EQ(tabs->tabGroupIndex(&loose), -1);
}

TEST_F(WorkspaceTest, TabCaptionsStayWholeInANarrowGroup) {
    workspace.setMode(PictureWorkspace::TabGroups);
    // In a group only 220 pixels wide, all four frames go into the one group, because each lands
    // in the active group.
    workspace.resize(220, 300);
    workspace.show();
    for (int side = 0; side < 2; ++side)
        for (int morph = 0; morph < 2; ++morph) add(morph, side);
    auto* group = workspace.tabClient()->findChild<QTabWidget*>(QStringLiteral("TabGroup"));
    ASSERT_TRUE(group);
    QTabBar* bar = group->tabBar();
    ASSERT_EQ(bar->count(), 4);
    // Each tab must be at least as wide as its caption's text, so no caption is cut short.
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
            << bar->tabText(i).toStdString();
}

// The active window follows a click or the keyboard focus in any group: the commands act on
// the active window, and the tab groups on their own would keep the one selected last.
TEST_F(WorkspaceTest, ClickOrFocusInAnotherGroupActivatesItsWindow) {
    workspace.setMode(PictureWorkspace::TabGroups);
    ChildFrame* a = add(0, 0);
    ChildFrame* b = add(0, 1);
    workspace.tabClient()->moveToTabGroup(b, 1);
    workspace.show();
    workspace.activateWindow();
    // Clicks and focus changes are checked only after the workspace window is really active, since
    // focus events depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&workspace));
    std::vector<ChildFrame*> activated;
    QObject::connect(&workspace, &PictureWorkspace::frameActivated,
                     [&activated](ChildFrame* f) { activated.push_back(f); });
    workspace.activate(a);
    // b's view sits in group 1; a click on it must move the active frame from a to b and emit
    // frameActivated.
    QTest::mouseClick(b->view(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(workspace.activeFrame(), b);
    EXPECT_EQ(activated.back(), b);
    // The current tab of the other group.
    auto* group = qobject_cast<QTabWidget*>(workspace.tabClient()->widget(0));
    ASSERT_NE(group, nullptr);
    QTest::mouseClick(group->tabBar(), Qt::LeftButton, {}, group->tabBar()->tabRect(0).center());
    EXPECT_EQ(workspace.activeFrame(), a);
    // The keyboard focus moving into the other group.
    b->view()->setFocusPolicy(Qt::StrongFocus);
    b->view()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(workspace.activeFrame(), b);
    EXPECT_EQ(activated.back(), b);
}

TEST_F(WorkspaceTest, SwitchingModesMovesEveryWindowAndMaximisesTheActiveOne) {
    workspace.setMode(PictureWorkspace::TabGroups);
    ChildFrame* a = add(0, 0);
    ChildFrame* b = add(0, 1);
    workspace.tabClient()->moveToTabGroup(b, 1);
    workspace.activate(a);
    // Leaving groups makes every frame an MDI subwindow, removes all groups and maximises the
    // frame that was active.
    workspace.setMode(PictureWorkspace::NoTabs);
    EXPECT_EQ(workspace.mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(workspace.tabClient()->groupCount(), 0);
    EXPECT_TRUE(workspace.isMaximized(a));
    workspace.setMode(PictureWorkspace::RegularTabs);
    EXPECT_EQ(workspace.mdiArea()->viewMode(), QMdiArea::TabbedView);
    EXPECT_EQ(workspace.frames().size(), 2);
    // Returning to groups takes every subwindow out of the MDI area and gives b a tab again.
    workspace.setMode(PictureWorkspace::TabGroups);
    EXPECT_EQ(workspace.mdiArea()->subWindowList().size(), 0);
    EXPECT_GE(workspace.tabClient()->tabGroupIndex(b), 0);
    // A destroyed window leaves the workspace's frame list.
    b->destroyWindow();
    EXPECT_EQ(workspace.frames().size(), 1);
}

TEST_F(WorkspaceTest, ArrangingPullsWindowsBackButLeavesMaximisedOnes) {
    workspace.setMode(PictureWorkspace::NoTabs);
    workspace.show();
    ChildFrame* a = add(0, 0);
    // The frame is restored first, because arrangeInside leaves maximised windows where they are.
    workspace.restore(a);
    const QRect client = workspace.clientRect();
    // The window starts 150 pixels past the client's right edge; pulling it in must shift it, not
    // shrink it.
    workspace.setFrameGeometry(a, QRect(client.width() - 50, 10, 200, 150));
    workspace.arrangeInside();
    EXPECT_LE(workspace.frameGeometry(a).right(), client.right());
    EXPECT_EQ(workspace.frameGeometry(a).width(), 200);
}

TEST_F(WorkspaceTest, PictureWindowsStayOpenInBeginnerMode) {
    // With beginner mode on, close() refuses and the frame stays listed; once the mode is off it
    // closes and leaves the list.
    engine.beginnerMode = 1;
    workspace.setMode(PictureWorkspace::TabGroups);
    ChildFrame* a = add(0, 0);
    EXPECT_FALSE(a->close());
    EXPECT_EQ(workspace.frames().size(), 1);
    engine.beginnerMode = 0;
    EXPECT_TRUE(a->close());
    EXPECT_EQ(workspace.frames().size(), 0);
}

}  // namespace
