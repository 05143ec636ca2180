/*
 * Tests the compressor settings text and the codec dialog against five fixed sample compressors
 * instead of the machine's own. The settings tests call the parsing, formatting and preference
 * functions directly. The dialog tests set the public fields, call load() or exec(), work the
 * controls through the accessors and read the fields back after accept(). Nested modal dialogs are
 * driven from zero-delay timers, which fire only once a modal event loop is running.
 */
#include "dialogs/codec/codec_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "dialogs/codec/codec_settings.h"
#include "dialogs/item_dialogs/dv_format_dialog.h"
#include "dialogs/wizard/wizard_test_support.h"
#include "ui/widgets/spin_edit.h"

namespace {

// Builds an entry with its capability flags given outright, so each test decides which controls
// the dialog may enable.
CodecEntry Entry(const char* name, const char* id, int flags) {
    CodecEntry entry(name, id);
    entry.capabilities = flags;
    return entry;
}

constexpr int kAll = CodecConfigurable | CodecCanQuality | CodecCanDataRate | CodecCanKeyFrame;

// Every dialog test depends on this row order: 0 raw with no flags, 1 Cinepak and 2 MPEG-4 with
// every capability, 3 the DV encoder, 4 Lossless with only configure and key frames.
std::vector<CodecEntry> SampleEntries() {
    return {Entry("(Raw Uncompressed)", "none", 0), Entry("Cinepak", "cinepak", kAll),
            Entry("DivX-like MPEG-4", "mpeg4", kAll),
            Entry("DV video", "dvvideo", CodecIsDvEncoder),
            Entry("Lossless", "ffv1", CodecConfigurable | CodecCanKeyFrame)};
}

TEST(CodecSettings, ParsesPadsAndFormats) {
    struct Case {
        const char* text;
        const char* identifier;
        int a, b, c;
    };
    // The fifth case shows the four-part cap: "x7" fails to parse and reads 0, and "extra|9" after
    // the fourth part is dropped. The last case keeps an empty identifier along with its numbers.
    const Case cases[] = {{"", "", 0, 0, 0},
                          {"mpeg4", "mpeg4", 0, 0, 0},
                          {"mpeg4|75", "mpeg4", 75, 0, 0},
                          {"mpeg4|75||12", "mpeg4", 75, 0, 12},
                          {"mpeg4|x7|750|12|extra|9", "mpeg4", 0, 750, 12},
                          {"|1|2|3", "", 1, 2, 3}};
    for (const Case& c : cases) {
        const CodecValues v = ParseCodecSettings(c.text);
        EXPECT_EQ(v.identifier, c.identifier) << c.text;
        EXPECT_EQ(v.values[0], c.a) << c.text;
        EXPECT_EQ(v.values[1], c.b) << c.text;
        EXPECT_EQ(v.values[2], c.c) << c.text;
    }
    // With all three numbers 0 the stored form shrinks to the identifier, while the render form
    // always spells out all four parts.
    CodecValues v{"ffv1", {0, 0, 0}};
    EXPECT_EQ(FormatStoredCodec(v), "ffv1");
    EXPECT_EQ(FormatCodecSettings(v), "ffv1|0|0|0");
    v.values[2] = 15;
    EXPECT_EQ(FormatStoredCodec(v), "ffv1|0|0|15");
}

TEST(CodecSettings, PreferenceRanksWordsNotListOrder) {
    // Cinepak is at row 1, but "DivX" ranks above "Cinepak" among the preference words, so row 2
    // wins; when no word matches, row 0 is taken.
    EXPECT_EQ(PreferredCodecEntry(SampleEntries()), 2u);  // "DivX" before "Cinepak"
    EXPECT_EQ(PreferredCodecEntry({Entry("A", "a", 0), Entry("B", "b", 0)}), 0u);
}

TEST(CodecDialog, SelectsTheStoredCompressorElseThePreferredOne) {
    struct Case {
        const char* identifier;
        bool withPrompt;
        int row;
    };
    // The preferred "DivX-like MPEG-4" is row 2, row 3 below the prompt entry.
    const Case cases[] = {{"ffv1", false, 4}, {"", false, 2},    {"", true, 0},
                          {"gone", false, 2}, {"gone", true, 3}, {"none", false, 0}};
    // Each case uses a fresh dialog; inserting the prompt entry at row 0 moves every other row
    // down by one.
    for (const Case& c : cases) {
        CodecDialog dialog;
        std::vector<CodecEntry> entries = SampleEntries();
        if (c.withPrompt) entries.insert(entries.begin(), Entry("(Prompt each time)", "", 0));
        dialog.setEntries(entries);
        dialog.identifier = c.identifier;
        dialog.load();
        EXPECT_EQ(dialog.list()->currentRow(), c.row) << c.identifier;
        EXPECT_EQ(dialog.okButton()->isEnabled(), c.row >= 0) << c.identifier;
        EXPECT_FALSE(dialog.configureButton()->isEnabled());
        EXPECT_FALSE(dialog.aboutButton()->isEnabled());
    }
}

// Enter on a layout whose compressor this machine lacks takes the preferred one, never the
// empty "prompt each time" entry.
TEST(CodecDialog, EnterOnAMissingCompressorTakesThePreferredOne) {
    CodecDialog dialog;
    std::vector<CodecEntry> entries = SampleEntries();
    entries.insert(entries.begin(), Entry("(Prompt each time)", "", 0));
    dialog.setEntries(entries);
    dialog.withPrompt = true;
    dialog.identifier = "gone";
    dialog.quality = 60;
    // The timer fires inside exec's event loop and presses Return on the focused widget; the
    // reject afterwards keeps the test from hanging if Return did not close the dialog.
    QTimer::singleShot(0, [&dialog] {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : &dialog, Qt::Key_Return);
        if (dialog.isVisible()) dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.identifier, "mpeg4");
    EXPECT_EQ(dialog.quality, 75);  // the missing compressor's numbers are not carried over
}

TEST(CodecDialog, OkGivesTheValuesTheCompressorTakes) {
    CodecDialog dialog;
    dialog.setEntries(SampleEntries());
    dialog.identifier = "mpeg4";
    dialog.quality = 60;
    dialog.dataRate = 900;
    dialog.keyFrames = 0;
    // load() turns a nonzero data rate into a ticked box showing that rate. It turns a key-frame
    // count of 0 into an unticked box whose disabled edit shows 15.
    dialog.load();
    EXPECT_EQ(dialog.qualityEdit()->position(), 60);
    EXPECT_TRUE(dialog.dataRateBox()->isChecked());
    EXPECT_EQ(dialog.dataRateEdit()->position(), 900);
    EXPECT_FALSE(dialog.keyFrameBox()->isChecked());
    EXPECT_EQ(dialog.keyFrameEdit()->position(), 15);
    EXPECT_FALSE(dialog.keyFrameEdit()->isEnabled());
    // Unticking the data rate gives 0 whatever the edit shows.
    dialog.dataRateBox()->setChecked(false);
    EXPECT_FALSE(dialog.dataRateEdit()->isEnabled());
    dialog.keyFrameBox()->setChecked(true);
    // accept() is called without exec, only to copy the controls back into the public fields.
    dialog.accept();
    EXPECT_EQ(dialog.identifier, "mpeg4");
    EXPECT_EQ(dialog.quality, 60);
    EXPECT_EQ(dialog.dataRate, 0);
    EXPECT_EQ(dialog.keyFrames, 15);

    // A compressor without a quality keeps its edit disabled and gives 0.
    dialog.list()->setCurrentRow(4);
    EXPECT_FALSE(dialog.qualityEdit()->isEnabled());
    // Lossless has no quality setting, but its configurable flag alone keeps the options group
    // enabled.
    EXPECT_TRUE(dialog.optionsGroup()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.identifier, "ffv1");
    EXPECT_EQ(dialog.quality, 0);
    EXPECT_EQ(dialog.dataRate, 0);
    EXPECT_EQ(dialog.keyFrames, 15);

    // The DV encoder gives its DV values; raw gives zeros.
    dialog.list()->setCurrentRow(3);
    EXPECT_TRUE(dialog.optionsGroup()->isEnabled());
    EXPECT_FALSE(dialog.qualityEdit()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.identifier, "dvvideo");
    // The DV entry reports the dialog's three DV values, not what the edits show.
    EXPECT_EQ(dialog.quality, 2000);
    EXPECT_EQ(dialog.dataRate, 2007);
    EXPECT_EQ(dialog.keyFrames, 2012);
    dialog.list()->setCurrentRow(0);
    EXPECT_FALSE(dialog.optionsGroup()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.identifier, "none");
    EXPECT_EQ(dialog.quality + dialog.dataRate + dialog.keyFrames, 0);
}

TEST(CodecDialog, TheDvEncoderIsConfiguredInTheDvFormatDialog) {
    CodecDialog dialog;
    dialog.setEntries(SampleEntries());
    dialog.identifier = "dvvideo";
    dialog.quality = 2000;
    dialog.dataRate = 2007;
    dialog.keyFrames = 2012;
    dialog.load();
    EXPECT_TRUE(dialog.configureButton()->isEnabled());
    // Cancel keeps the values.
    QTimer::singleShot(0, [] {
        auto* dv = qobject_cast<DvFormatDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dv, nullptr);
        dv->resolutionList()->setCurrentIndex(4);
        dv->reject();
    });
    // click() returns only after the modal DV format dialog closes, so each timer must be queued
    // before its click.
    dialog.configureButton()->click();
    QTimer::singleShot(0, [] {
        auto* dv = qobject_cast<DvFormatDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dv, nullptr);
        EXPECT_EQ(dv->resolutionList()->currentIndex(), 0);  // NTSC 720x480
        dv->resolutionList()->setCurrentIndex(4);            // PAL 720x576
        dv->accept();
    });
    dialog.configureButton()->click();
    dialog.accept();
    // Accepting PAL changes only the first value; the other two keep what the layout stored.
    EXPECT_EQ(dialog.quality, 2001);
    EXPECT_EQ(dialog.dataRate, 2007);
    EXPECT_EQ(dialog.keyFrames, 2012);
    dialog.list()->setCurrentRow(1);
    EXPECT_FALSE(dialog.configureButton()->isEnabled());
}

TEST(CodecDialog, ChoosingDvSaysWhatItDoesToTheSizeRateAndFrames) {
    EnglishEngineSession english;
    CodecDialog dialog;
    dialog.setEntries(SampleEntries());
    // 40 frames at 12.5 a second last 3.2 seconds. That is 80 frames at 25 a second and 95.9 at
    // 29.97, which the notice gives as 96.
    dialog.timeline = {320, 200, 12.5f, 40};
    dialog.identifier = "dvvideo";
    dialog.load();
    EXPECT_FALSE(dialog.dvNotice()->isHidden());
    EXPECT_EQ(dialog.dvNotice()->text(),
              QStringLiteral("DV writes every movie at 720x576, 25 frames a second: the 320x200 "
                             "frames at 12.5 a second are scaled to that size, and the 40 frames "
                             "become 80."));
    dialog.show();
    KeepScreenshot(&dialog, QStringLiteral("codec_dv_notice"));
    // Another standard from the DV format dialog changes the notice at once.
    QTimer::singleShot(0, [] {
        auto* dv = qobject_cast<DvFormatDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dv, nullptr);
        dv->resolutionList()->setCurrentIndex(0);  // NTSC 720x480
        dv->accept();
    });
    dialog.configureButton()->click();
    EXPECT_TRUE(dialog.dvNotice()->text().startsWith(
        QStringLiteral("DV writes every movie at 720x480, 29.97 frames a second:")));
    EXPECT_TRUE(dialog.dvNotice()->text().endsWith(QStringLiteral("the 40 frames become 96.")));
    // Rows 0 and 2 are not the DV encoder, so the notice hides; going back to row 3 shows it
    // again.
    for (const int row : {0, 2}) {
        dialog.list()->setCurrentRow(row);
        EXPECT_TRUE(dialog.dvNotice()->isHidden()) << row;
    }
    dialog.list()->setCurrentRow(3);
    EXPECT_FALSE(dialog.dvNotice()->isHidden());
}

}  // namespace
