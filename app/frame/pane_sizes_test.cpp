#include "app/frame/pane_sizes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QResizeEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/frame/frame_test_support.h"
#include "app/frame/main_frame.h"
#include "app/panes/pane_content.h"
#include "app/workspace/window_rules.h"
#include "ui/settings/password_store.h"

namespace {

constexpr QSize Roomy(1000, 760);

// A timeline window of no use below a height of 150.
class UsableAt150 : public QWidget, public PaneUsableSize {
public:
    explicit UsableAt150(QWidget* parent) : QWidget(parent) { setMinimumSize(120, 80); }
    QSize usableSize() const override { return QSize(120, 150); }
};

// The window system as a window manager can make it: the window is maximised before the window
// system has heard of the size the program gave it, and the frame's resize event names as its
// old size the one the window last had on screen.
class OldSizeOnScreen : public QObject {
public:
    explicit OldSizeOnScreen(QSize onScreen) : m_onScreen(onScreen) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Resize || m_sending) return false;
        QResizeEvent told(static_cast<QResizeEvent*>(event)->size(), m_onScreen);
        m_sending = true;
        QApplication::sendEvent(watched, &told);
        m_sending = false;
        return true;
    }

private:
    QSize m_onScreen;
    bool m_sending = false;
};

class PaneSizesTest : public ::testing::Test {
protected:
    PaneSizesTest() : m_scope(engine), m_services(&boxes, &dialogs, nullptr) {
        engine.beginnerMode = 0;
        engine.morphTypes = {0};
        engine.spans = {10};
        QSettings(path, QSettings::IniFormat).setValue(QStringLiteral("beginnermode"), 0);
        SetPaneContentFactory(TimelinePaneId, [](int, QWidget* parent) -> QWidget* {
            return new UsableAt150(parent);
        });
    }
    ~PaneSizesTest() override { SetPaneContentFactory(TimelinePaneId, nullptr); }

    std::unique_ptr<MainFrame> start() {
        auto frame = std::make_unique<MainFrame>(
            std::make_unique<QSettings>(path, QSettings::IniFormat), nullptr);
        frame->resize(Roomy);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        EXPECT_TRUE(frame->acquireLayout());
        frame->openLayoutFile(QStringLiteral("/tmp/one.tvl"));
        QApplication::processEvents();
        return frame;
    }
    static void resizeTo(MainFrame& frame, QSize size) {
        frame.resize(size);
        QApplication::processEvents();
    }
    // As small as the window can be made.
    static void makeSmall(MainFrame& frame) { resizeTo(frame, frame.minimumSizeHint()); }
    static int timelineHeight(MainFrame& frame) { return frame.pane(TimelinePaneId)->height(); }
    static int previewWidth(MainFrame& frame) { return frame.pane(PreviewPaneId)->width(); }
    void storeTimelineHeight(int height) {
        QSettings store(path, QSettings::IniFormat);
        store.setValue(QStringLiteral("Panes/TimelinePane/floating"), false);
        store.setValue(QStringLiteral("Panes/TimelinePane/area"),
                       static_cast<int>(Qt::BottomDockWidgetArea));
        store.setValue(QStringLiteral("Panes/TimelinePane/geometry"), QRect(0, 500, 900, height));
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("settings.ini"));
    FrameFakeEngine engine;
    ScopedEngineApi m_scope;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    ScopedUiServices m_services;
};

// The window made small squeezes the panes; made large again it gives them back their sizes,
// however the window system names the old size, and also after a restart from a small window. A
// size the user gives a pane, with the window as it is, is the one kept.
TEST_F(PaneSizesTest, ASqueezedPaneGrowsBackWithTheWindowAndAfterARestart) {
    {
        auto frame = start();
        const int timeline = timelineHeight(*frame);
        const int preview = previewWidth(*frame);
        makeSmall(*frame);
        ASSERT_LT(timelineHeight(*frame), timeline);
        ASSERT_LT(previewWidth(*frame), preview);
        resizeTo(*frame, Roomy);
        EXPECT_EQ(timelineHeight(*frame), timeline);
        EXPECT_EQ(previewWidth(*frame), preview);
        // Also when the window is maximised before the window system has heard of its small
        // size, and the frame's resize event names an old size larger than the new one.
        makeSmall(*frame);
        {
            OldSizeOnScreen windowSystem(Roomy + QSize(0, 20));
            frame->installEventFilter(&windowSystem);
            resizeTo(*frame, Roomy);
        }
        EXPECT_EQ(timelineHeight(*frame), timeline);
        EXPECT_EQ(previewWidth(*frame), preview);

        // The user drags the timeline higher.
        frame->resizeDocks({frame->pane(TimelinePaneId)}, {timeline + 60}, Qt::Vertical);
        QApplication::processEvents();
        ASSERT_EQ(timelineHeight(*frame), timeline + 60);
        makeSmall(*frame);
        resizeTo(*frame, Roomy);
        EXPECT_EQ(timelineHeight(*frame), timeline + 60);
        makeSmall(*frame);
        EXPECT_TRUE(frame->close());
    }
    auto again = start();
    EXPECT_GE(timelineHeight(*again), 260);
    EXPECT_GE(previewWidth(*again), 415);
    EXPECT_TRUE(again->close());
}

// A stored size too small for the pane's window to be of use, as older versions kept a squeezed
// one, gives way to the pane's first size; a usable one comes back.
TEST_F(PaneSizesTest, AStoredSizeBelowThePanesUsableSizeIsNotRestored) {
    const struct {
        int stored;
        int shown;
    } cases[] = {{60, 200}, {120, 200}, {190, 190}, {260, 260}};
    for (const auto& c : cases) {
        storeTimelineHeight(c.stored);
        auto frame = start();
        EXPECT_EQ(timelineHeight(*frame), c.shown) << "stored " << c.stored;
        EXPECT_TRUE(frame->close());
    }
}

}  // namespace
