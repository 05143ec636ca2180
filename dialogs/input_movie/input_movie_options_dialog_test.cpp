/*
 * Tests the input-movie dialog against a fake engine with a 2 s morph (30 frames at 15 fps), a 10
 * s movie and a stored start time of 1.234 s. The fake records every movie time the dialog sets
 * and keeps stored start times. Language text is forwarded to a real engine, so captions and
 * warnings are checked as English strings. The tests cover opening, the warnings, mode switches
 * and each way of closing, including that only OK stores anything.
 */
#include "dialogs/input_movie/input_movie_options_dialog.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <vector>

#include "dialogs/common/dialog_test_support.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/widgets/themed_controls.h"
#include "ui/widgets/time_edit.h"

namespace {

// An input movie on picture 0 of morph 0: its length, the current position that the dialog
// moves while it is open, and the start time it stores.
class MovieFakeEngine : public FakeEngineApi {
public:
    float fps = 15.0f;
    // 30 frames at 15 fps make a 2 s morph: 200 hundredths.
    int frames = 30;
    // 10 s, so the slider runs to 1000.
    double length = 10.0;
    double movieTime = 4.0;
    // Read as 123 hundredths, so the dialog opens with the slider at 123.
    float startTime = 1.234f;
    std::vector<double> shownTimes;
    // 16 pixels: the 4x4 picture that RenderPicturePreview reports.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(16, 0x336699u);

    int CopyLanguageText(const char* key, char* buffer, int* size) override {
        return real->CopyLanguageText(key, buffer, size);
    }
    int GetFrameRate(float* out) override {
        *out = fps;
        return 0;
    }
    int GetMorphFrames(int, int* out) override {
        *out = frames;
        return 0;
    }
    double GetInputMovieLength(int, int) override { return length; }
    int GetInputMovieTime(int, int, double* out) override {
        *out = movieTime;
        return 0;
    }
    int SetInputMovieTime(int, int, double seconds) override {
        movieTime = seconds;
        // Every movie time the dialog sets, in order.
        shownTimes.push_back(seconds);
        return 0;
    }
    int GetInputMovieStartTime(int, int, float* out) override {
        *out = startTime;
        return 0;
    }
    int SetInputMovieStartTime(int, int, float seconds) override {
        // Logged so a test can see whether a start time was stored.
        calls.push_back("SetInputMovieStartTime");
        startTime = seconds;
        return 0;
    }
    int RenderPicturePreview(int, int, int* width, int* height, bool,
                             const uint32_t** out) override {
        *width = 4;
        *height = 4;
        *out = pixels.data();
        return 0;
    }
    // Counts the EndEdit entries in the inherited call log; only accept should add one.
    int EndEdits() const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), "EndEdit"));
    }

    // A real engine used only for text lookups, through CopyLanguageText.
    std::unique_ptr<EngineApi> real = MakeRealEngineApi();
};

class InputMovieOptionsTest : public ::testing::Test {
protected:
    // Loads the built-in language so LookupText yields the English strings the tests compare
    // against.
    InputMovieOptionsTest() { LoadLanguageText(BuiltInLanguageText()); }

    // Replaces the field's text and presses Return, which commits the value as a user would.
    static void type(TimeEdit* edit, const char* text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(text));
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Declared before the fake and the ScopedEngineApi, so it is destroyed after both.
    EngineSession session;
    MovieFakeEngine fake;
    ScopedEngineApi scoped{fake};
};

TEST_F(InputMovieOptionsTest, OpensAtTheStartTimeWithBothDurations) {
    InputMovieOptionsDialog dialog(0, 0, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Input Movie Options");
    EXPECT_EQ(dialog.morphLength(), 200);
    EXPECT_EQ(dialog.movieLength(), 1000);
    EXPECT_EQ(dialog.slider()->value(), 123);
    EXPECT_EQ(dialog.slider()->maximum(), 1000);
    // 1000 / 10 + 1 = 101.
    EXPECT_EQ(dialog.slider()->tickInterval(), 101);
    EXPECT_EQ(dialog.slider()->selectionStart(), 123);
    // 123 plus the 200-hundredth morph.
    EXPECT_EQ(dialog.slider()->selectionEnd(), 323);
    EXPECT_TRUE(dialog.startMode()->isChecked());
    EXPECT_TRUE(dialog.startEdit()->isEnabled());
    EXPECT_FALSE(dialog.endEdit()->isEnabled());
    EXPECT_EQ(dialog.startEdit()->text(), "0:01.23");
    EXPECT_EQ(dialog.endEdit()->text(), "0:03.23");
    EXPECT_EQ(dialog.durations()->text(),
              "This morph's duration is 0:02.00 and the input movie's duration is 0:10.00");
    EXPECT_TRUE(dialog.warning(0)->text().isEmpty());
    // The constructor's updateTo has already moved the movie to the start time.
    EXPECT_DOUBLE_EQ(fake.movieTime, 1.23);
    SaveDialogScreenshot(&dialog, "input_movie_options");
}

TEST_F(InputMovieOptionsTest, WarningsSayHowLongAnEndFrameRepeats) {
    // A 1.5 s movie with start 0: the end at 2 s passes the movie by 0.5 s. Start -0.25 s: 0.25 s
    // before the beginning and an end at 1.75 s, 0.25 s past the end, so both labels are used.
    // Start 9 s in a 10 s movie ends 1 s past it.
    const struct {
        double length;
        const char* start;
        const char* first;
        const char* second;
    } cases[] = {
        {10.0, "1", "", ""},
        {1.5, "0", "WARNING: The input movie's last frame will be repeated for 0:00.50", ""},
        {1.5, "-0.25", "WARNING: The input movie's beginning frame will be repeated for 0:00.25",
         "WARNING: The input movie's last frame will be repeated for 0:00.25"},
        {10.0, "9", "WARNING: The input movie's last frame will be repeated for 0:01.00", ""},
    };
    for (const auto& c : cases) {
        fake.length = c.length;
        InputMovieOptionsDialog dialog(0, 0, nullptr);
        dialog.show();
        type(dialog.startEdit(), c.start);
        EXPECT_EQ(dialog.warning(0)->text(), c.first) << c.start;
        EXPECT_EQ(dialog.warning(1)->text(), c.second) << c.start;
        // A warning neither closes nor blocks the dialog.
        EXPECT_TRUE(dialog.isVisible());
    }
}

TEST_F(InputMovieOptionsTest, SwitchingModesKeepsThePartOfTheMovie) {
    InputMovieOptionsDialog dialog(0, 0, nullptr);
    dialog.show();
    // Switching to end mode keeps both times and puts the slider on the end: 123 + 200 = 323.
    dialog.endMode()->click();
    EXPECT_EQ(dialog.startEdit()->text(), "0:01.23");
    EXPECT_EQ(dialog.endEdit()->text(), "0:03.23");
    EXPECT_EQ(dialog.slider()->value(), 323);
    EXPECT_TRUE(dialog.endEdit()->isEnabled());
    EXPECT_FALSE(dialog.startEdit()->isEnabled());
    // In end mode, a typed end of 5 s puts the start at 3 s.
    type(dialog.endEdit(), "5");
    EXPECT_EQ(dialog.startEdit()->text(), "0:03.00");
    dialog.slider()->setValue(700);
    EXPECT_EQ(dialog.startEdit()->text(), "0:05.00");
    // The movie follows the slider, which now drives the end.
    EXPECT_DOUBLE_EQ(fake.movieTime, 7.0);
    dialog.startMode()->click();
    // Back in start mode the slider moves to the start, 500, and the end stays at 7 s.
    EXPECT_EQ(dialog.slider()->value(), 500);
    EXPECT_EQ(dialog.endEdit()->text(), "0:07.00");
    // A huge typed time neither overflows nor stops the dialog.
    type(dialog.startEdit(), "99999999999999");
    // The slider clamps to the movie's 1000, while the chosen part still lies past the movie's
    // end, so a warning shows.
    EXPECT_EQ(dialog.slider()->value(), 1000);
    EXPECT_FALSE(dialog.warning(0)->text().isEmpty());
}

TEST_F(InputMovieOptionsTest, EveryWayOutRestoresTheMovieAndOnlyOkStores) {
    // reject, Escape and closing the window are the three ways out.
    for (int way = 0; way < 3; ++way) {
        // Each round starts from the same movie time and an empty call log.
        fake.movieTime = 4.0;
        fake.calls.clear();
        InputMovieOptionsDialog dialog(0, 0, nullptr);
        dialog.show();
        dialog.slider()->setValue(600);
        EXPECT_DOUBLE_EQ(fake.movieTime, 6.0);
        if (way == 0) dialog.reject();
        if (way == 1) QTest::keyClick(&dialog, Qt::Key_Escape);
        if (way == 2) dialog.close();
        EXPECT_FALSE(dialog.isVisible()) << way;
        // The slider moved the movie to 6 s; closing puts back the 4 s read at opening.
        EXPECT_DOUBLE_EQ(fake.movieTime, 4.0) << way;
        EXPECT_FLOAT_EQ(fake.startTime, 1.234f);
        EXPECT_EQ(fake.EndEdits(), 0);
    }

    InputMovieOptionsDialog dialog(0, 0, nullptr);
    dialog.show();
    dialog.endMode()->click();
    dialog.slider()->setValue(900);  // end 9 s, start 7 s
    dialog.accept();
    // Even OK puts the movie back; only the start time changes, to 7 s.
    EXPECT_DOUBLE_EQ(fake.movieTime, 4.0);
    EXPECT_FLOAT_EQ(fake.startTime, 7.0f);
    EXPECT_EQ(fake.EndEdits(), 1);
}

}  // namespace
