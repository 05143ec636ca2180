/*
 * Checks FormatElapsedTime with the built-in language text, loaded before each test, and then with
 * a separator loaded in its place.
 */
#include "engine/display_texts.h"

#include <gtest/gtest.h>

#include "engine/builtin_language.h"
#include "engine/language_table.h"
#include "tests/support/engine_fixture.h"

namespace {

class DisplayTextsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadLanguageText(BuiltInLanguageText());
    }
};

TEST_F(DisplayTextsTest, ElapsedTimeBelowAndAboveAnHour) {
    const struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "0:00"},       {5, "0:05"},           {59, "0:59"},
                 {65, "1:05"},      {3599, "59:59"},       {3600, "1:00:00"},
                 {3725, "1:02:05"}, {360000, "100:00:00"}, {-4, "0:00"}};
    for (const auto& c : cases) EXPECT_EQ(FormatElapsedTime(c.seconds), c.text) << c.seconds;
}

TEST_F(DisplayTextsTest, ElapsedTimeTakesTheLanguageSeparator) {
    // With the separator set to a dot, 3725 seconds (1 h 2 min 5 s) gives 1.02.05.
    LoadLanguageText("UNITS_TIMESEP=.\n");
    EXPECT_EQ(FormatElapsedTime(3725), "1.02.05");
}

}  // namespace
