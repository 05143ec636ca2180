/*
 * Checks the preview rules table by table, then RenderPreviewFrame and PaintPreviewFrame against a
 * fake engine that returns a fixed 4 x 2 picture, and finally the playback interval and the
 * clock's count of steps due. Each rule case records its inputs and the expected outputs, so a
 * failing row is reported with its command id or frame count.
 */
#include "app/preview/preview_rules.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "app/frame/playback_state.h"
#include "app/preview/preview_frame.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/commands/command_ids.h"

namespace {

// checked -1 means the rule must leave the update's checked value unset, as it does for playback
// and frame-step commands.
struct StateCase {
    int id;
    PreviewSettings settings;
    PreviewPlayback playback;
    bool enabled;
    int checked;  // -1 not set
};

// The draft record has speed 3 and dots on. turning is a running timer in state -2: Play stays
// enabled (-2 < 0) and Play reverse is disabled (-2 <= 0).
TEST(PreviewRulesTest, UpdateRuleTable) {
    PreviewSettings draft;
    draft.draftSpeed = 3;
    draft.dots = 1;
    PreviewSettings proof;
    proof.proof = 1;
    const PreviewPlayback stopped{};
    const PreviewPlayback forward{true, 1};
    const PreviewPlayback turning{true, -2};
    const StateCase cases[] = {
        {ID_PREVIEW_PLAY, draft, stopped, true, -1},
        {ID_PREVIEW_PLAYREV, draft, stopped, true, -1},
        {ID_PREVIEW_STOP, draft, stopped, false, -1},
        {ID_PREVIEW_PLAY, draft, forward, false, -1},
        {ID_PREVIEW_PLAYREV, draft, forward, true, -1},
        {ID_PREVIEW_STOP, draft, forward, true, -1},
        {ID_PREVIEW_PLAY, draft, turning, true, -1},
        {ID_PREVIEW_PLAYREV, draft, turning, false, -1},
        {ID_PREVIEW_PROOF, draft, stopped, true, 0},
        {ID_PREVIEW_DRAFT, draft, stopped, true, 1},
        {ID_PREVIEW_DRAFT_3, draft, stopped, true, 1},
        {ID_PREVIEW_DRAFT_1, draft, stopped, true, 0},
        {ID_PREVIEW_DRAFT_1, proof, stopped, true, 0},
        {ID_PREVIEW_STRETCH, draft, stopped, true, 1},
        {ID_PREVIEW_STRETCH, proof, stopped, false, 1},
        {ID_PREVIEW_DOTS, draft, stopped, true, 1},
        {ID_PREVIEW_DOTS, proof, stopped, false, 0},
        {ID_PREVIEW_LINES, proof, stopped, false, 0},
        {ID_PREVIEW_TRIANGLES, draft, stopped, true, 0},
        {ID_PREVIEW_PREVFRAME, draft, stopped, true, -1},
    };
    // Every case passes 10 frames and must be claimed as a preview command.
    for (const StateCase& c : cases) {
        CommandUpdate u;
        u.id = c.id;
        ASSERT_TRUE(PreviewCommandState(u, c.settings, c.playback, 10)) << c.id;
        EXPECT_EQ(u.enabled, c.enabled) << c.id;
        if (c.checked < 0) {
            EXPECT_FALSE(u.checked.has_value()) << c.id;
        } else {
            EXPECT_EQ(u.checked.value_or(false), c.checked == 1) << c.id;
        }
    }
    // With 0 frames the time label comes out disabled.
    CommandUpdate label;
    label.id = ID_PREVIEW_TIMELABEL;
    PreviewCommandState(label, draft, stopped, 0);
    EXPECT_FALSE(label.enabled);
    // A command that is not the preview's is refused, so it can go on to another target.
    CommandUpdate other;
    other.id = ID_FILE_SAVELAYOUT;
    EXPECT_FALSE(PreviewCommandState(other, draft, stopped, 10));
}

// Runs in order on one record: proof turns on, DRAFT_4 turns it off again and sets speed 4,
// stretch starts at 1 and toggles to 0, lines only asks for a repaint, and Play is not a setting
// at all.
TEST(PreviewRulesTest, SettingsCommandsSayWhatToRedo) {
    PreviewSettings s;
    EXPECT_EQ(ApplyPreviewSetting(ID_PREVIEW_PROOF, s), 2);
    EXPECT_EQ(s.proof, 1);
    EXPECT_EQ(ApplyPreviewSetting(ID_PREVIEW_DRAFT_4, s), 2);
    EXPECT_EQ(s.proof, 0);
    EXPECT_EQ(s.draftSpeed, 4);
    EXPECT_EQ(ApplyPreviewSetting(ID_PREVIEW_STRETCH, s), 2);
    EXPECT_EQ(s.stretch, 0);
    EXPECT_EQ(ApplyPreviewSetting(ID_PREVIEW_LINES, s), 1);
    EXPECT_EQ(s.lines, 1);
    EXPECT_EQ(ApplyPreviewSetting(ID_PREVIEW_PLAY, s), 0);
}

// Third case: 40 frames with the frame at 55 give maximum 39, tick 40 / 25 + 1 = 2 and the frame
// clamped to 39. Last case: exactly 25 frames already tick every 2.
TEST(PreviewRulesTest, TrackBarPass) {
    struct Case {
        int sliderMax, count, frame;
        int maximum, tick, position;
        bool rangeChanged, frameChanged, enabled;
    } cases[] = {
        {0, 70, 5, 69, 3, 5, true, false, true},    // a new layout
        {69, 70, 5, 69, 3, 5, false, false, true},  // nothing changed
        {69, 40, 55, 39, 2, 39, true, true, true},  // morphs deleted under the frame
        {0, 1, 0, 0, 1, 0, false, false, true},     // one frame: 0..0
        {0, 1, 3, 0, 1, 0, false, true, true},      // fewer than 2 frames: frame 0
        {9, 0, 4, 0, 1, 0, true, true, false},      // no frames
        {0, 25, 0, 24, 2, 0, true, false, true},    // tick frequency count / 25 + 1
    };
    // The frame goes in by pointer and must come out equal to the reported position.
    for (const Case& c : cases) {
        int frame = c.frame;
        const SliderPass pass = PreviewSliderPass(c.sliderMax, c.count, &frame);
        EXPECT_EQ(pass.state.minimum, 0);
        EXPECT_EQ(pass.state.maximum, c.maximum) << c.count;
        EXPECT_EQ(pass.state.tickFrequency, c.tick) << c.count;
        EXPECT_EQ(pass.state.position, c.position) << c.count;
        EXPECT_EQ(frame, c.position) << c.count;
        EXPECT_EQ(pass.rangeChanged, c.rangeChanged) << c.count;
        EXPECT_EQ(pass.frameChanged, c.frameChanged) << c.count;
        EXPECT_EQ(pass.enabled, c.enabled) << c.count;
    }
}

// The fake engine supplies the label words and the time and decimal separators, so the expected
// text depends only on this table.
TEST(PreviewRulesTest, TimeLabelWithTheLanguageWords) {
    FakeEngineApi engine;
    engine.texts["PREVIEW_TIMELABEL_FRAME"] = "Frame: ";
    engine.texts["PREVIEW_TIMELABEL_TIME"] = " Time: ";
    engine.texts["UNITS_TIMESEP"] = ":";
    engine.texts["UNITS_DECSEP"] = ".";
    ScopedEngineApi scoped(engine);
    // Frame 16 of 30 at 15 frames per second.
    EXPECT_EQ(PreviewTimeLabel(15, 30, 1.0, 2.0),
              QStringLiteral("Frame: 16/30 Time: 0:01.00 (0:02.00)"));
}

// narrow: line width min(640 / 100, 25 / 10) = 2 and height min(4, 0) = 0, raised to 1. tiny: 8 /
// 10 and 8 / 100 are both 0, so page and line both become 1.
TEST(PreviewRulesTest, ScrollSizes) {
    const ScrollSizes fitted = PreviewScrollSizes(false, true, QSize(640, 480), QSize(300, 200));
    EXPECT_FALSE(fitted.scrolls);
    const ScrollSizes proof = PreviewScrollSizes(true, true, QSize(640, 480), QSize(300, 200));
    EXPECT_TRUE(proof.scrolls);
    EXPECT_EQ(proof.total, QSize(640, 480));
    EXPECT_EQ(proof.page, QSize(64, 48));
    EXPECT_EQ(proof.line, QSize(6, 4));
    // A tenth of a narrow client limits the line; "at least 1" applies last.
    const ScrollSizes narrow = PreviewScrollSizes(false, false, QSize(640, 480), QSize(25, 5));
    EXPECT_EQ(narrow.line, QSize(2, 1));
    const ScrollSizes tiny = PreviewScrollSizes(true, false, QSize(8, 5), QSize(0, 0));
    EXPECT_EQ(tiny.page, QSize(1, 1));
    EXPECT_EQ(tiny.line, QSize(1, 1));
}

// The big layout is smaller than the client and centred, so the clip moves by (-100, -75). The
// small one is larger than the client, so it starts at the area's corner and the clip is
// unchanged. The last origin keeps x at 0 for a 200-wide frame in a 100-wide area and centres y at
// (100 - 50) / 2 = 25.
TEST(PreviewRulesTest, FrameRequestCentresTheFrame) {
    const FrameRequest big =
        PreviewFrameRequest(false, QSize(100, 50), QSize(300, 200), QRect(0, 0, 300, 200));
    EXPECT_EQ(big.area, QSize(300, 200));
    EXPECT_EQ(big.request, QSize(100, 50));
    EXPECT_EQ(big.clip, QRect(-100, -75, 300, 200));
    const FrameRequest small =
        PreviewFrameRequest(false, QSize(640, 480), QSize(300, 200), QRect(10, 10, 20, 20));
    EXPECT_EQ(small.area, QSize(640, 480));
    EXPECT_EQ(small.clip, QRect(10, 10, 20, 20));
    const FrameRequest fit =
        PreviewFrameRequest(true, QSize(640, 480), QSize(300, 200), QRect(0, 0, 300, 200));
    EXPECT_EQ(fit.request, QSize(300, 200));
    EXPECT_EQ(fit.clip, QRect(0, 0, 300, 200));
    EXPECT_EQ(CentredFrameOrigin(QSize(300, 200), QSize(267, 200)), QPoint(16, 0));
    EXPECT_EQ(CentredFrameOrigin(QSize(100, 100), QSize(200, 50)), QPoint(0, 25));
}

// Draws a 4 x 2 frame whose bottom row is red and top row blue, fitted to the target.
class FrameEngine : public FakeEngineApi {
public:
    // Nonzero makes the render call return that code before filling anything, as a failed render.
    int result = 0;
    std::vector<uint32_t> pixels;
    std::vector<int> lastArgs;
    int RenderLayoutFrame(int frame, int* width, int* height, int x, int y, int w, int h,
                          int useOptions, int speed, int dots, int lines, int triangles,
                          const uint32_t** out) override {
        // Records the width and height as passed in, which are the requested size, before they are
        // overwritten with the picture's 4 x 2.
        lastArgs = {frame, *width, *height, x, y, w, h, useOptions, speed, dots, lines, triangles};
        if (result != 0) return result;
        *width = 4;
        *height = 2;
        pixels = {0x00FF0000u, 0x00FF0000u, 0x00FF0000u, 0x00FF0000u,
                  0x000000FFu, 0x000000FFu, 0x000000FFu, 0x000000FFu};
        *out = pixels.data();
        return 0;
    }
};

// A 4 x 2 layout in a 10 x 6 client centres at ((10 - 4) / 2, (6 - 2) / 2) = (3, 2), hence the
// clip at (-3, -2) and the origin (3, 2). Proof passes useOptions 1 and zero overlays even with
// dots on. The frame covers x 3..6 and y 2..3, so (7, 3) and (3, 4) are background.
TEST(PreviewFrameTest, GrabCentresTheFrameInRowOrder) {
    FrameEngine engine;
    engine.layoutOpen = 1;
    engine.layoutWidth = 4;
    engine.layoutHeight = 2;
    PreviewSettings proof;
    proof.proof = 1;
    proof.dots = 1;  // overlays are draft only
    const PreviewFrameImage frame =
        RenderPreviewFrame(engine, 7, proof, QSize(10, 6), QRect(0, 0, 10, 6));
    EXPECT_EQ(engine.lastArgs, (std::vector<int>{7, 4, 2, -3, -2, 10, 6, 1, 1, 0, 0, 0}));
    ASSERT_FALSE(frame.image.isNull());
    EXPECT_EQ(frame.origin, QPoint(3, 2));
    QImage shown(10, 6, QImage::Format_RGB32);
    {
        QPainter painter(&shown);
        PaintPreviewFrame(painter, frame, QRect(0, 0, 10, 6), QPoint(0, 0), QColor(10, 20, 30));
    }
    EXPECT_EQ(shown.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(shown.pixel(3, 2), qRgb(0, 0, 255));  // the top row arrives last
    EXPECT_EQ(shown.pixel(6, 3), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(7, 3), qRgb(10, 20, 30));
    EXPECT_EQ(shown.pixel(3, 4), qRgb(10, 20, 30));
}

// With the default stretch on, the draft frame is fitted: the request is the client 50 x 40, the
// clip is unshifted, useOptions is 0 and speed and triangles pass through. A failing render then
// leaves a null image, and painting it covers the whole dirty area, white before, with the
// background.
TEST(PreviewFrameTest, DraftPassesSpeedAndOverlaysAndFailurePaintsBackground) {
    FrameEngine engine;
    PreviewSettings draft;
    draft.draftSpeed = 3;
    draft.triangles = 1;
    RenderPreviewFrame(engine, 0, draft, QSize(50, 40), QRect(0, 0, 50, 40));
    EXPECT_EQ(engine.lastArgs, (std::vector<int>{0, 50, 40, 0, 0, 50, 40, 0, 3, 0, 0, 1}));
    engine.result = 2;
    const PreviewFrameImage none =
        RenderPreviewFrame(engine, 99, draft, QSize(50, 40), QRect(0, 0, 50, 40));
    EXPECT_TRUE(none.image.isNull());
    QImage shown(50, 40, QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        QPainter painter(&shown);
        PaintPreviewFrame(painter, none, QRect(0, 0, 50, 40), QPoint(0, 0), QColor(1, 2, 3));
    }
    EXPECT_EQ(shown.pixel(25, 20), qRgb(1, 2, 3));
    EXPECT_EQ(shown.pixel(49, 39), qRgb(1, 2, 3));
}

// The asserts show the interval as 1000 / rate rounded down (66 for 15, 41 for 24), 0 for a zero,
// negative or NaN rate, and at least 1 for a very fast one. With a 40 ms period the fifth period
// has ended by 200 while two steps were already taken, so three are due. The second argument caps
// a long stall at 10, and 40 ms later one step is due again instead of the skipped thousands.
TEST(PlaybackClockTest, LateFiringsSkipFramesInsteadOfDrifting) {
    EXPECT_EQ(PlaybackIntervalMs(15.0f), 66);
    EXPECT_EQ(PlaybackIntervalMs(24.0f), 41);
    EXPECT_EQ(PlaybackIntervalMs(0.0f), 0);
    EXPECT_EQ(PlaybackIntervalMs(-5.0f), 0);
    EXPECT_EQ(PlaybackIntervalMs(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(PlaybackIntervalMs(5000.0f), 1);
    PlaybackClock clock;
    clock.start(40);
    EXPECT_EQ(clock.stepsDue(41, 100), 1);
    EXPECT_EQ(clock.stepsDue(79, 100), 1);   // a little early: still one step
    EXPECT_EQ(clock.stepsDue(200, 100), 3);  // periods 3, 4, 5 passed while drawing
    EXPECT_EQ(clock.stepsDue(240, 100), 1);
    EXPECT_EQ(clock.stepsDue(100000, 10), 10);  // a stall is not caught up
    EXPECT_EQ(clock.stepsDue(100040, 10), 1);
}

}  // namespace
