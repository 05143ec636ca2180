#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QSettings>
#include <QTimer>

#include "app/commands/command_ids.h"
#include "app/core/password_store.h"
#include "app/frame/frame_test_support.h"
#include "app/frame/main_frame.h"
#include "app/panes/pane_content.h"
#include "app/panes/preview_viewer.h"
#include "app/workspace/picture_workspace.h"

namespace {

// A pane window that takes a set of commands and records them.
class RouteProbe : public QWidget, public CommandTarget {
public:
    RouteProbe(const char* name, QWidget* parent) : QWidget(parent) { setObjectName(name); }
    bool OnCommand(int, const CommandArgs&) override { return true; }
    bool OnUpdateCommand(CommandUpdate&) override { return true; }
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
    void Open() {
        ASSERT_TRUE(frame.AcquireLayout());
        frame.OpenLayoutFile(QStringLiteral("/tmp/two.tvl"));
    }

    FrameFakeEngine engine;
    ScopedEngineApi m_scope;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    ScopedUiServices m_services;
    MainFrame frame;
};

TEST_F(FrameWindowsTest, LinkedMorphFirstPictureIsThePreviousMorphsSecond) {
    Open();
    ChildFrame* end0 = frame.FindPictureFrame(0, 1, -1, false);
    ASSERT_NE(end0, nullptr);
    EXPECT_EQ(frame.FindPictureFrame(1, 0, -1, true), end0);
    EXPECT_EQ(frame.FindPictureFrame(1, 0, -1, false), nullptr);
    EXPECT_EQ(frame.OpenPictureFrame(1, 0, -1, true), end0);
    ChildFrame* end1 = frame.OpenPictureFrame(1, 1, -1, true);
    EXPECT_NE(end1, end0);
    EXPECT_EQ(frame.pictureWindows().size(), 3u);
}

TEST_F(FrameWindowsTest, WithoutTabsTheMorphPicturesShareTheClientArea) {
    frame.OnViewTabs(ID_VIEW_TABS_NONE);
    frame.show();
    Open();
    ChildFrame* first = frame.FindPictureFrame(0, 0, -1, false);
    ChildFrame* second = frame.FindPictureFrame(0, 1, -1, false);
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
    Open();
    std::vector<CommandTarget*> route = frame.CommandRoute();
    ASSERT_EQ(route.size(), 2u);
    EXPECT_EQ(dynamic_cast<QWidget*>(route[0])->objectName(), QStringLiteral("t"));
    EXPECT_EQ(dynamic_cast<QWidget*>(route[1])->objectName(), QStringLiteral("p"));
    frame.pane(131)->hide();
    route = frame.CommandRoute();
    ASSERT_EQ(route.size(), 1u);
    EXPECT_EQ(dynamic_cast<QWidget*>(route[0])->objectName(), QStringLiteral("p"));
    // Closing the pane by its close box clears the setting; View Timeline brings it back.
    EXPECT_EQ(frame.settingsView().showTimeline, 0);
}

TEST_F(FrameWindowsTest, HelpPanesBecomeTabsBesideThePreview) {
    frame.show();
    Open();
    frame.ShowHelpPane(ID_HELP_HELP);
    frame.ShowHelpPane(ID_HELP_FAQ);
    frame.ShowHelpPane(ID_HELP_TUTORIAL);
    const auto tabbed = frame.tabifiedDockWidgets(frame.pane(132));
    EXPECT_EQ(tabbed.size(), 3);
    EXPECT_TRUE(frame.CloseLayout(true));
    EXPECT_EQ(frame.pane(135), nullptr);
}

TEST_F(FrameWindowsTest, BeginnerModeShowsNoTimeline) {
    engine.beginnerMode = 1;
    Open();
    EXPECT_EQ(frame.pane(131), nullptr);
    EXPECT_NE(frame.pane(132), nullptr);
}

TEST_F(FrameWindowsTest, PlaybackFollowsTheLayoutAndStopsAfterItsLoops) {
    frame.show();
    Open();
    engine.spans = {2, 1};
    engine.loops = 1;
    PreviewViewer* viewer = frame.GetPreviewViewer(false);
    ASSERT_NE(viewer, nullptr);
    frame.StartPlayback(1);
    EXPECT_TRUE(frame.IsPlaying());
    frame.OnPlayTimer();
    frame.OnPlayTimer();
    EXPECT_EQ(viewer->currentFrame(), 2);
    EXPECT_FALSE(frame.IsPlaying());

    // A frame rate that gives no timer period never starts the playback.
    for (float rate : {0.0f, -1.0f}) {
        engine.frameRate = rate;
        frame.StartPlayback(1);
        EXPECT_FALSE(frame.IsPlaying()) << rate;
    }
    engine.frameRate = 25.0f;

    EXPECT_TRUE(frame.HandlePreviewKey(Qt::Key_Up, Qt::AltModifier));
    EXPECT_TRUE(frame.HandlePreviewKey(Qt::Key_Left, Qt::AltModifier | Qt::ControlModifier));
    EXPECT_EQ(viewer->currentFrame(), 0);
    EXPECT_FALSE(frame.HandlePreviewKey(Qt::Key_Left, Qt::NoModifier));
}

TEST_F(FrameWindowsTest, StartupRunsSignupThenTheStartActionThenTheTutorial) {
    std::vector<std::string> order;
    frame.startupHooks().emailSignup = [&] { order.push_back("signup"); };
    frame.settings().onStartup = 1;
    frame.settings().showTutorial = 1;
    frame.RunStartupAction();
    EXPECT_EQ(order, std::vector<std::string>{"signup"});
    EXPECT_TRUE(engine.layoutOpen);  // a new layout
    EXPECT_NE(frame.pane(133), nullptr);

    // With a layout open nothing new is made; a signed-up user is not asked again.
    order.clear();
    engine.calls.clear();
    frame.settings().emailSent = 1;
    frame.RunStartupAction();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(engine.calls.empty());
}

}  // namespace
