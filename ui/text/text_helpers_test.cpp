/*
 * Checks the text helpers against a fake engine whose table maps keys to texts: lookup with its
 * fallback, localizing windows and combo boxes, menu-to-title cleanup, splitting, and the
 * formatting and parsing of byte counts and times. The UNITS_ entries supply the separators and
 * unit words, so changing one of them changes the expected output.
 */
#include "ui/text/text_helpers.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <clocale>

#include "ui/bridge/fake_engine_api.h"

namespace {

class TextHelpersTest : public ::testing::Test {
protected:
    // m_engine is declared before m_scope, so it is built first and the scope is handed a live
    // engine; the table is filled afterwards and can still be changed inside a test.
    TextHelpersTest() : m_scope(m_engine) {
        m_engine.texts = {
            {"UNITS_SEP", ","},       {"UNITS_BYTES", "bytes"}, {"UNITS_DECSEP", "."},
            {"UNITS_TIMESEP", ":"},   {"UNITS_HOUR", "hr"},     {"UNITS_MINUTE", "min"},
            {"UNITS_SECOND", "sec"},  {"DLG_OK", "&OK"},        {"GREETING", "Grüße"},
            {"GREETING_SHORT", "Hi"}, {"TITLE_KEY", "Window"},  {"ITEM_A", "Alpha"},
            {"ITEM_B", "Beta"},       {"ITEM_C", "Gamma"}};
    }
    FakeEngineApi m_engine;
    ScopedEngineApi m_scope;
};

// A missing key answers the key itself, in the short lookup too; the short form reads the
// GREETING_SHORT entry and the long form the plain GREETING entry.
TEST_F(TextHelpersTest, LookupFallsBackToTheKeyAndReadsShortAndLongForms) {
    EXPECT_EQ(LookupText("GREETING"), QString::fromUtf8("Grüße"));
    EXPECT_EQ(LookupText("NO_SUCH_KEY"), QStringLiteral("NO_SUCH_KEY"));
    EXPECT_EQ(LookupShortText("GREETING"), QStringLiteral("Hi"));
    EXPECT_EQ(LookupLongText("GREETING"), QString::fromUtf8("Grüße"));
    EXPECT_EQ(LookupShortText("NO_SUCH_KEY"), QStringLiteral("NO_SUCH_KEY"));
}

// Only texts that are keys change; the grandchild label is translated as well, so the walk goes
// below direct children, while a text that is no key stays as it is.
TEST_F(TextHelpersTest, LocalizeWindowReplacesKeysAndKeepsPlainTexts) {
    QDialog dialog;
    dialog.setWindowTitle("TITLE_KEY");
    auto* button = new QPushButton("DLG_OK", &dialog);
    auto* plain = new QLabel("Plain words", &dialog);
    auto* nested = new QWidget(&dialog);
    auto* deep = new QLabel("GREETING", nested);
    LocalizeWindow(&dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Window"));
    EXPECT_EQ(button->text(), QStringLiteral("&OK"));
    EXPECT_EQ(plain->text(), QStringLiteral("Plain words"));
    EXPECT_EQ(deep->text(), QString::fromUtf8("Grüße"));
}

// Translation keeps the items' order and data. Selecting data 30 answers index 2; data 99, which
// no item holds, answers 0; an empty combo box reports -1 as its selection data.
TEST_F(TextHelpersTest, ComboItemsKeepOrderAndDataAndSelectByData) {
    QComboBox combo;
    combo.addItem("ITEM_A", 10);
    combo.addItem("ITEM_B", 20);
    AddLocalizedComboItem(&combo, "ITEM_C", 30);
    LocalizeComboBox(&combo);
    ASSERT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("Alpha"));
    EXPECT_EQ(combo.itemText(2), QStringLiteral("Gamma"));
    EXPECT_EQ(combo.itemData(1).toInt(), 20);
    EXPECT_EQ(SelectComboItemByData(&combo, 30), 2);
    EXPECT_EQ(GetComboSelectionData(&combo), 30);
    EXPECT_EQ(SelectComboItemByData(&combo, 99), 0);
    QComboBox empty;
    EXPECT_EQ(GetComboSelectionData(&empty), -1);
}

// Drops an & marker, a parenthesised mnemonic such as (&O), a trailing three-dot or Unicode
// ellipsis and a trailing colon; a doubled && becomes one literal &.
TEST_F(TextHelpersTest, PlainTitleDropsMnemonicsEllipsisAndColon) {
    const struct {
        const char* menu;
        const char* title;
    } cases[] = {
        {"&Open Layout...", "Open Layout"},
        {"Save Layout &As...", "Save Layout As"},
        {"Always render to this file:", "Always render to this file"},
        {"Load Picture\u2026", "Load Picture"},
        {"\xe9\x96\x8b\xe3\x81\x8f(&O)...", "\xe9\x96\x8b\xe3\x81\x8f"},
        {"Salt && Pepper", "Salt & Pepper"},
        {"Plain", "Plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainTitle(QString::fromUtf8(c.menu)), QString::fromUtf8(c.title)) << c.menu;
}

// Empty input gives no pieces; empty pieces before or between separators are kept, but a trailing
// separator adds no empty last piece.
TEST_F(TextHelpersTest, SplitTextPieces) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(SplitText("", "|"), Pieces{});
    EXPECT_EQ(SplitText("a||b", "|"), (Pieces{"a", "", "b"}));
    EXPECT_EQ(SplitText("|a", "|"), (Pieces{"", "a"}));
    EXPECT_EQ(SplitText("a|", "|"), (Pieces{"a"}));
}

TEST_F(TextHelpersTest, FormatByteCount) {
    struct Case {
        uint64_t count;
        bool unit;
        const char* text;
    };
    // Thousands are grouped with UNITS_SEP, the unit word follows after a space only when the flag
    // is set, and counts beyond 32 bits still format whole.
    const Case cases[] = {{0, false, "0"},
                          {999, false, "999"},
                          {1000, true, "1,000 bytes"},
                          {1234567, false, "1,234,567"},
                          {1000001, false, "1,000,001"},
                          {4294967295u, false, "4,294,967,295"},
                          {5000000000u, true, "5,000,000,000 bytes"}};
    for (const Case& c : cases) EXPECT_EQ(FormatByteCount(c.count, c.unit), c.text) << c.count;
}

struct TimeCase {
    double seconds;
    bool whole;
    bool words;
    const char* text;
};

void ExpectTimes(const std::vector<TimeCase>& cases) {
    for (const TimeCase& c : cases) {
        EXPECT_EQ(FormatTimeText(c.seconds, c.whole, c.words).toStdString(), c.text)
            << c.seconds << " whole " << c.whole << " words " << c.words;
    }
}

// Rounding to the shown precision comes before the split, so 59.999 becomes 1:00.00, never
// 0:60.00, and -0.001 shows as 0:00.00 with no sign. The words form keeps one decimal under a
// minute (2.5 sec) and whole seconds from a minute up: 59.96 rounds to 60.0, giving 1 min 0 sec.
TEST_F(TextHelpersTest, FormatTimeTextRoundsBeforeSplitting) {
    ExpectTimes({{75.25, false, false, "1:15.25"},
                 {3725, true, false, "1:02:05"},
                 {3725, false, false, "1:02:05.00"},
                 {-90, true, false, "-1:30"},
                 {59.999, false, false, "1:00.00"},
                 {59.6, true, false, "1:00"},
                 {3599.999, false, false, "1:00:00.00"},
                 {0, false, false, "0:00.00"},
                 {-0.001, false, false, "0:00.00"},
                 {3725, false, true, "1 hr 2 min 5 sec"},
                 {2.5, false, true, "2.5 sec"},
                 {0, false, true, "0.0 sec"},
                 {59.96, false, true, "1 min 0 sec"},
                 {65.4, false, true, "1 min 5 sec"},
                 {2.5, true, true, "3 sec"}});
}

// Reading stops at the first character that does not fit a clock text, so 1e3 is 1 and 1.5.5 is
// 1.5, while inf, nan, 0x1A and letters are 0. A leading space is skipped, :30 reads as 30 and 1:
// as 1.
TEST_F(TextHelpersTest, ParseTimeTextReadsClockTextsOnly) {
    struct Case {
        const char* text;
        double seconds;
    };
    const Case cases[] = {{"", 0},        {"1:15.25", 75.25}, {"1:02:05", 3725}, {"-1:30", -90},
                          {"90", 90},     {":30", 30},        {"1:", 1},         {" 7.5", 7.5},
                          {"1e3", 1},     {"inf", 0},         {"nan", 0},        {"0x1A", 0},
                          {"1.5.5", 1.5}, {".5", 0.5},        {"abc", 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseTimeText(c.text), c.seconds) << c.text;
}

TEST_F(TextHelpersTest, CommaDecimalLanguageUnderACommaLocale) {
    m_engine.texts["UNITS_DECSEP"] = ",";
    m_engine.texts["UNITS_SEP"] = ".";
    // The process locale must not leak into the texts either way.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale's answer may be overwritten by the next call, so it is copied before the locale
    // changes; a null answer restores C.
    const std::string saved = previous != nullptr ? previous : "C";
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(FormatTimeText(75.25, false, false), QStringLiteral("1:15,25"));
    EXPECT_EQ(FormatTimeText(2.5, false, true), QStringLiteral("2,5 sec"));
    EXPECT_EQ(FormatByteCount(1234567, true), QStringLiteral("1.234.567 bytes"));
    EXPECT_DOUBLE_EQ(ParseTimeText("2,5"), 2.5);
    EXPECT_DOUBLE_EQ(ParseTimeText("1:15,25"), 75.25);
    EXPECT_DOUBLE_EQ(ParseTimeText(FormatTimeText(-90, true, false)), -90);
    // Restored so later tests run under the saved locale; when de_DE is missing, the checks above
    // ran under the locale already in force.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!german) GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; checked under the C locale";
}

}  // namespace
