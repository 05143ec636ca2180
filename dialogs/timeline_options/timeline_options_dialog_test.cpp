/*
 * Tests the timeline options dialog and the two helpers it relies on: which output controls are
 * enabled for a type and box state, and how frame-rate text is cleaned up. Most cases open the
 * dialog on an in-memory store that keeps every written record, then check what OK or Cancel
 * writes. Two tests start the real engine to check the undo step OK makes and the wording of the
 * playback lists. The fixture fills the engine's texts before any dialog is built, because the
 * dialog reads the decimal separator and list words when it is constructed.
 */
#include "dialogs/timeline_options/timeline_options_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "engine/core/engine_core.h"
#include "engine/document/layout_document.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "engine/undo/undo_manager.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/widgets/spin_edit.h"

namespace {

// read always returns the same record and write only appends, so a second dialog in one test still
// opens on the original settings. outputTypes lists twelve types whose data is 0 to 11.
struct FakeStore : OutputSettingsStore {
    OutputSettings stored;
    std::vector<OutputSettings> written;
    OutputSettings read() override { return stored; }
    void write(const OutputSettings& s) override { written.push_back(s); }
    std::vector<std::pair<QString, int>> outputTypes() override {
        const char* labels[] = {"Prompt", "Compressed AVI", "AVI",  "QuickTime", "SWF", "GIF",
                                "PNG",    "JPEG",           "TIFF", "BMP",       "TGA", "XPM"};
        std::vector<std::pair<QString, int>> list;
        for (int t = 0; t < 12; ++t) list.emplace_back(QString::fromLatin1(labels[t]), t);
        return list;
    }
    QString outputTypeFilter(int) override { return QStringLiteral("AVI|*.avi|"); }
};

class TimelineOptionsTest : public ::testing::Test {
protected:
    // m_scope is built from engine, so texts set here, and changed later in a test, are the ones
    // the dialog looks up.
    TimelineOptionsTest() : m_scope(engine) {
        engine.texts = {{"UNITS_DECSEP", "."},
                        {"DLGTIMELINEOPTIONS_PLAYBACK_DIRECTION_FORWARD", "Forward"},
                        {"DLGTIMELINEOPTIONS_PLAYBACK_LOOP_FOREVER", "Forever"}};
        store.stored.output = ToInt(OutputType::OutputAvi);
        store.stored.codec = "mpeg4|60|0|12";
        store.stored.file = "/o/out.avi";
        store.stored.fps = 29.97f;
        store.stored.loop = 1;
    }
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is emitted by hand to run the dialog's format handler.
    void choose(TimelineOptionsDialog& dialog, int type) {
        dialog.formatList()->setCurrentIndex(dialog.formatList()->findData(type));
        emit dialog.formatList()->activated(dialog.formatList()->currentIndex());
    }

    FakeEngineApi engine;
    ScopedEngineApi m_scope;
    FakeStore store;
};

TEST(OutputControls, EnablingFollowsTypeHtmlAndBoxes) {
    // type, html, loop item 2 -> codec, quality, playback, loop, loop count, wait
    struct Case {
        int type;
        bool html;
        bool codec, quality, playback, loop, waitForLoad;
    };
    // Each row gives a type, the web page flag and the expected state of the codec button,
    // quality, playback, loop list and wait-for-load box. The controls that depend on checkboxes
    // are worked out from the row below.
    const Case cases[] = {
        {0, false, false, true, true, true, true},   {1, false, true, false, true, false, false},
        {1, true, true, false, true, true, false},   {2, false, false, false, true, false, false},
        {3, true, false, false, true, true, false},  {4, false, false, true, true, true, true},
        {5, false, false, false, true, true, false}, {6, false, false, false, false, false, false},
        {6, true, false, false, true, true, true},   {7, false, false, true, false, false, false},
        {11, true, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        // The same flag is passed for both box arguments, so only the file field and end quality
        // follow it. The other expectations must hold whether the boxes are checked or not.
        for (const bool boxes : {false, true}) {
            const OutputControls e = EnabledOutputControls(c.type, boxes, c.html, boxes, 2);
            EXPECT_EQ(e.codec, c.codec) << c.type;
            EXPECT_EQ(e.useFile, c.type > 0) << c.type;
            // The file field needs a type above 0 and its box checked. For example, type 1 with
            // boxes false gives useFile true and file false.
            EXPECT_EQ(e.file, c.type > 0 && boxes) << c.type;
            EXPECT_EQ(e.quality, c.quality) << c.type;
            EXPECT_EQ(e.endQuality, c.quality && boxes) << c.type;
            EXPECT_EQ(e.playback, c.playback) << c.type << c.html;
            EXPECT_EQ(e.loop, c.loop) << c.type << c.html;
            EXPECT_EQ(e.loopCount, c.loop) << c.type;
            EXPECT_EQ(e.waitForLoad, c.waitForLoad) << c.type << c.html;
        }
    }
    // With loop item 1 instead of 2, the count field is off even for type 0, whose loop list is on
    // in the table.
    EXPECT_FALSE(EnabledOutputControls(0, false, false, false, 1).loopCount);
}

TEST(OutputControls, FrameRateTextIsNormalised) {
    struct Case {
        const char* text;
        const char* separator;
        const char* shown;
    };
    // Text that is empty of a number, zero or negative falls back to 15.00, and 120 is clamped to
    // 99.99. Spaces are trimmed and the result is rounded to two decimals, so " 7.456 " becomes
    // 7.46. With a comma separator, the comma form is kept.
    const Case cases[] = {{"0", ".", "15.00"},     {"120", ".", "99.99"},   {"abc", ".", "15.00"},
                          {"-3", ".", "15.00"},    {"29,97", ",", "29,97"}, {"12.5", ".", "12.50"},
                          {" 7.456 ", ".", "7.46"}};
    for (const Case& c : cases) {
        const QString separator = QString::fromLatin1(c.separator);
        EXPECT_EQ(
            FormatFrameRate(NormalizeFrameRate(QString::fromLatin1(c.text), separator), separator),
            QString::fromLatin1(c.shown))
            << c.text;
    }
}

TEST_F(TimelineOptionsTest, OpensFromTheStoreAndWritesEverythingOnOk) {
    TimelineOptionsDialog dialog(store);
    // QuickTime is never offered.
    EXPECT_EQ(dialog.formatList()->count(), 11);
    // The type with data 2 is not in the list, so 11 of the store's 12 types remain.
    EXPECT_EQ(dialog.formatList()->findData(2), -1);
    // The stored type, ToInt(OutputAvi), is data 1, which is why the codec button is enabled.
    EXPECT_EQ(dialog.formatList()->currentData().toInt(), 1);
    EXPECT_TRUE(dialog.codecButton()->isEnabled());
    EXPECT_TRUE(dialog.useFileBox()->isChecked());
    EXPECT_EQ(dialog.fileEdit()->text(), QStringLiteral("/o/out.avi"));
    // The stored 29.97 is shown with two decimals and the store's separator.
    EXPECT_EQ(dialog.frameRateBox()->currentText(), QStringLiteral("29.97"));
    // A loop count of 1 selects "once" and shows 2 in the disabled count field.
    EXPECT_EQ(dialog.loopList()->currentIndex(), 1);
    EXPECT_EQ(dialog.loopCountEdit()->position(), 2);
    EXPECT_FALSE(dialog.loopCountEdit()->isEnabled());
    dialog.accept();
    ASSERT_EQ(store.written.size(), 1u);
    const OutputSettings& s = store.written[0];
    EXPECT_EQ(s.output, ToInt(OutputType::OutputAvi));
    EXPECT_EQ(s.codec, "mpeg4|60|0|12");
    EXPECT_EQ(s.file, "/o/out.avi");
    EXPECT_FLOAT_EQ(s.fps, 29.97f);
    EXPECT_EQ(s.loop, 1);
}

// The dialog edits the layout's own settings record: OK without a change writes back exactly
// what it read, the defaults and every field set alike.
TEST_F(TimelineOptionsTest, OkWithoutChangesWritesBackWhatItRead) {
    // Every field is set away from its default, so any field that OK drops or rewrites would fail
    // the Equals check.
    OutputSettings everySet;
    everySet.width = 640;
    everySet.height = 480;
    everySet.fps = 25.0f;
    everySet.direction = ToInt(PlayDirection::PlayBoth);
    everySet.open_after_render = 1;
    everySet.quality = 60;
    everySet.render_speed = 2;
    everySet.loop = 3;
    everySet.endquality = 40;
    everySet.waitload = 1;
    everySet.makehtml = 1;
    everySet.morph_alpha = 1;
    everySet.treshhold = 100;
    everySet.output = ToInt(OutputType::OutputSwf);
    everySet.file = "/o/out.swf";
    // A name that is not UTF-8, which the field shows changed, is given back as it was.
    OutputSettings latin1 = everySet;
    latin1.file = "caf\xe9/out.swf";
    // Each record gets a fresh dialog, and written is cleared first, so index 0 is that dialog's
    // write.
    for (const OutputSettings& read : {OutputSettings{}, everySet, latin1}) {
        store.stored = read;
        store.written.clear();
        TimelineOptionsDialog dialog(store);
        dialog.accept();
        ASSERT_EQ(store.written.size(), 1u);
        EXPECT_TRUE(store.written[0].Equals(read)) << read.output;
    }
}

TEST_F(TimelineOptionsTest, CodecZerosStoreTheIdentifierAloneAndOtherTypesClearIt) {
    TimelineOptionsDialog dialog(store);
    // All three values are zero, so the written codec is the identifier with no values after it.
    dialog.setCodecEditor([](QWidget*, std::string* identifier, int values[3]) {
        *identifier = "ffv1";
        values[0] = values[1] = values[2] = 0;
        return true;
    });
    dialog.codecButton()->click();
    dialog.accept();
    EXPECT_EQ(store.written.back().codec, "ffv1");

    // This dialog again opens on the stored AVI record, because the first dialog's OK did not
    // change stored.
    TimelineOptionsDialog other(store);
    choose(other, 4);
    // Another type empties the file field and clears the codec on OK.
    EXPECT_TRUE(other.fileEdit()->text().isEmpty());
    other.accept();
    EXPECT_EQ(store.written.back().codec, "");
    EXPECT_EQ(store.written.back().file, "");
}

TEST_F(TimelineOptionsTest, CancelWritesNothingNotEvenTheChosenCodec) {
    TimelineOptionsDialog dialog(store);
    int asked = 0;
    // asked counts the calls, so the check below proves the codec dialog ran and its result was
    // still dropped on reject.
    dialog.setCodecEditor([&](QWidget*, std::string* identifier, int*) {
        ++asked;
        *identifier = "ffv1";
        return true;
    });
    dialog.codecButton()->click();
    dialog.reject();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(store.written.empty());
}

TEST_F(TimelineOptionsTest, EnterInTheRateFieldNormalisesWithoutClosingAndOkNormalisesToo) {
    TimelineOptionsDialog dialog(store);
    // The dialog is shown so that the rate field can take focus and receive the key press.
    dialog.show();
    QLineEdit* rate = dialog.frameRateBox()->lineEdit();
    rate->setFocus();
    rate->setText(QStringLiteral("120"));
    // Return goes to the dialog's event filter. The filter normalises the field instead of letting
    // the default button close the dialog.
    QTest::keyClick(rate, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(rate->text(), QStringLiteral("99.99"));
    rate->setText(QStringLiteral("0"));
    // accept normalises the rate text before writing, so 0 is stored as 15 and the field shows
    // 15.00 afterwards.
    dialog.accept();
    ASSERT_EQ(store.written.size(), 1u);
    EXPECT_FLOAT_EQ(store.written[0].fps, 15.0f);
    EXPECT_EQ(rate->text(), QStringLiteral("15.00"));
}

TEST_F(TimelineOptionsTest, CommaSeparatorIsShownAndReadBack) {
    engine.texts["UNITS_DECSEP"] = ",";
    TimelineOptionsDialog dialog(store);
    // The seventh preset is shown with the comma. The stored 29.97 matches it, so it is also the
    // current text.
    EXPECT_EQ(dialog.frameRateBox()->itemText(6), QStringLiteral("29,97"));
    EXPECT_EQ(dialog.frameRateBox()->currentText(), QStringLiteral("29,97"));
    dialog.accept();
    // The comma text is read back with the same separator, so the stored rate is 29.97 again.
    EXPECT_FLOAT_EQ(store.written[0].fps, 29.97f);
}

TEST(TimelineOptionsUndo, OkIsOneUndoStepOfTheTimelineOptions) {
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_EQ(NewLayout(0), 0);
    const int before = GetUndoCount();
    // LayoutOutputSettings is the open layout's own settings store, so OK here goes through the
    // engine's undo record.
    TimelineOptionsDialog dialog(LayoutOutputSettings());
    QComboBox* formats = dialog.formatList();
    // Only the index is set, with no activated signal. OK must still write the chosen type as one
    // step.
    formats->setCurrentIndex(formats->findData(4));
    dialog.accept();
    EXPECT_EQ(GetUndoCount(), before + 1);
    // size goes in as the buffer capacity for GetUndoText.
    char text[128] = {};
    int size = sizeof text;
    ASSERT_EQ(GetUndoText(0, text, &size), 0);
    // The step is named by its language key, translated where it is shown.
    const std::string step = text;
    EXPECT_TRUE(step == "_UNDO_TIMELINE_OPTION" || step == " Change Timeline Options") << step;
    CloseLayout();
}

// The playback lists say what each choice does.
TEST(TimelineOptionsTexts, DirectionAndLoopListsReadAsTheLanguageFileWordsThem) {
    ASSERT_EQ(InitEngine(), 0);
    ASSERT_EQ(LoadLanguageText(BuiltInLanguageText()), 0);
    FakeStore store;
    TimelineOptionsDialog dialog(store);
    auto items = [&dialog](const char* list) {
        QStringList texts;
        // Lists are found by object name. A list that is not found gives an empty string, which
        // fails the check instead of crashing.
        const auto* combo = dialog.findChild<QComboBox*>(QString::fromLatin1(list));
        for (int i = 0; combo != nullptr && i < combo->count(); ++i) texts << combo->itemText(i);
        return texts.join(QStringLiteral(" | ")).toStdString();
    };
    EXPECT_EQ(items("Direction"), "Forward | Backward | Both ways");
    EXPECT_EQ(items("Loop"), "Loop forever | Stop after first time | Loop a number of times");
}

}  // namespace
