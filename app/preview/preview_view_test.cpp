/*
 * Drives a PreviewPane against a fake engine whose frame count can change and which records every
 * frame it draws. The tests check frame stepping, the track bar's clamp after frames vanish, and
 * that queued redraw marks end in one paint of the current frame.
 */
#include "app/preview/preview_view.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "ui/bridge/fake_engine_api.h"
#include "ui/commands/command_ids.h"

namespace {

class CountingEngine : public FakeEngineApi {
public:
    int frames = 10;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(64 * 48, 0x00336699u);
    std::vector<int> drawn;
    int GetTotalFrameCount() override { return frames; }
    int RenderLayoutFrame(int frame, int* width, int* height, int, int, int, int, int, int, int,
                          int, int, const uint32_t** out) override {
        // A frame at or past the count fails, which is how the last test gets a null image.
        if (frame >= frames) return 2;
        drawn.push_back(frame);
        *width = 64;
        *height = 48;
        *out = pixels.data();
        return 0;
    }
};

class PreviewViewerTest : public ::testing::Test {
protected:
    PreviewViewerTest() : scoped(engine) {
        engine.layoutOpen = 1;
        engine.layoutWidth = 64;
        engine.layoutHeight = 48;
    }
    CountingEngine engine;
    ScopedEngineApi scoped;
};

TEST_F(PreviewViewerTest, StepsAndTheTrackBarKeepTheFrameInside) {
    PreviewPane pane;
    PreviewView* viewer = pane.viewer();
    EXPECT_TRUE(pane.onCommand(ID_PREVIEW_PREVFRAME, {}));
    EXPECT_EQ(pane.currentFrame(), 0);
    pane.onCommand(ID_PREVIEW_NEXTFRAME, {});
    EXPECT_EQ(pane.currentFrame(), 1);
    EXPECT_EQ(viewer->changeFlag(), 1);
    // Jumps to frame 9, the last of ten, so the next step must stay there.
    pane.onCommand(ID_PREVIEW_SLIDER, CommandArgs{9, -1, {}});
    pane.onCommand(ID_PREVIEW_NEXTFRAME, {});
    EXPECT_EQ(pane.currentFrame(), 9);  // the last frame stays

    // Morphs deleted under the frame: the next update pass moves it to the new last frame.
    engine.frames = 4;
    // Only the update pass notices the count dropped to 4; it moves frame 9 to 3.
    CommandUpdate slider;
    slider.id = ID_PREVIEW_SLIDER;
    ASSERT_TRUE(pane.onUpdateCommand(slider));
    ASSERT_TRUE(slider.slider.has_value());
    EXPECT_EQ(slider.slider->maximum, 3);
    EXPECT_EQ(slider.slider->position, 3);
    EXPECT_EQ(pane.currentFrame(), 3);
}

TEST_F(PreviewViewerTest, PaintsTheCurrentFrameOnceTheChangeIsServed) {
    PreviewPane pane;
    pane.resize(300, 300);
    pane.show();
    // Lets the first paints finish so drawn holds only what follows.
    QApplication::processEvents();
    engine.drawn.clear();
    pane.setCurrentFrame(5);
    pane.markForRedraw();
    pane.markForRedraw();  // many marks, one paint
    QApplication::processEvents();
    // Paints now, after the queued change has been served.
    pane.viewer()->viewport()->repaint();
    ASSERT_FALSE(engine.drawn.empty());
    EXPECT_EQ(engine.drawn.back(), 5);
    EXPECT_EQ(pane.viewer()->changeFlag(), 0);
    EXPECT_FALSE(pane.viewer()->lastFrame().image.isNull());
    // A frame past the end paints only the background.
    pane.setCurrentFrame(50);
    pane.viewer()->viewport()->repaint();
    EXPECT_TRUE(pane.viewer()->lastFrame().image.isNull());
}

}  // namespace
