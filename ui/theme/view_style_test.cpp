#include "ui/theme/view_style.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <algorithm>
#include <limits>

#include "ui/bridge/fake_engine_api.h"
#include "ui/widgets/spin_edit.h"

namespace {

constexpr int Styles[] = {StyleOffice2000, StyleOfficeXP, StyleOffice2003, StyleOffice2007,
                          StyleNative};

// The colour a field shows inside its frame, left of where a spin edit's arrows stand.
QString FieldColour(QLineEdit& field) {
    field.resize(120, 24);
    return field.grab().toImage().pixelColor(12, 12).name();
}

// A field that cannot be edited looks it in every style: it shows the dialog's face, not the
// white of a field that can, whether it is a plain text field or a spin edit.
TEST(ViewStyleTest, DisabledFieldsShowTheDialogsFace) {
    FakeEngineApi engine;
    ScopedEngineApi scope(engine);
    engine.texts = {{"UNITS_DECSEP", "."}};
    const QPalette before = QApplication::palette();
    for (int style : Styles) {
        ApplyViewStyle(style);
        const QString face = QApplication::palette().color(QPalette::Window).name();
        const QString white = QApplication::palette().color(QPalette::Base).name();
        QLineEdit enabled;
        QLineEdit text;
        SpinEdit spin;
        text.setEnabled(false);
        spin.setEnabled(false);
        EXPECT_EQ(FieldColour(enabled), white) << style;
        EXPECT_EQ(FieldColour(text), face) << style;
        EXPECT_EQ(FieldColour(spin), face) << style;
        EXPECT_NE(face, white) << style;
    }
    QApplication::setPalette(before);
}

// Bytes the process holds on its heap.
long long HeapInUse() {
    return static_cast<long long>(mallinfo2().uordblks);
}

// The drawing asks the table for its colours on every paint (a picture view, each timeline
// thumbnail): asking must leave nothing behind, in the native style as in the others.
TEST(ViewStyleTest, AskingTheColourTableLeavesNothingBehind) {
    auto askEveryEntry = [] {
        for (int style : Styles)
            for (int index = 0; index <= 62; ++index) ThemeColor(style, index);
    };
    askEveryEntry();
    // The least growth of three tries: another thread of the process may allocate during one,
    // while a leak grows the heap in every try.
    long long least = std::numeric_limits<long long>::max();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const long long before = HeapInUse();
        constexpr int Rounds = 20;
        for (int round = 0; round < Rounds; ++round) askEveryEntry();
        least = std::min(least, HeapInUse() - before);
    }
    // Each native entry outside the themed dialogs' table made two styles it never freed.
    EXPECT_LT(least, 16 * 1024);
}

}  // namespace
