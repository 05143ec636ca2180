/*
 * Drives the widgets through simulated keys, clicks and focus events and checks what they show and
 * announce, along with the geometry and colour helpers of the themed dialog, selection slider and
 * dialog units. The fixture installs a fake engine whose language texts give '.' as the decimal
 * and ':' as the time separator. A test can change an entry before building its widget.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ui/bridge/fake_engine_api.h"
#include "ui/widgets/dialog_units.h"
#include "ui/widgets/spin_edit.h"
#include "ui/widgets/theme_colors.h"
#include "ui/widgets/themed_controls.h"
#include "ui/widgets/themed_dialog.h"
#include "ui/widgets/time_edit.h"

namespace {

class WidgetsTest : public ::testing::Test {
protected:
    // m_engine is declared before m_scope, so it is built by the time the scope is given it.
    WidgetsTest() : m_scope(m_engine) {
        m_engine.texts = {{"UNITS_DECSEP", "."}, {"UNITS_TIMESEP", ":"}};
    }
    // Sends FocusOut straight to the widget, so its focusOutEvent runs without a shown window or a
    // real change of focus.
    static void loseFocus(QWidget* widget) {
        QFocusEvent event(QEvent::FocusOut);
        QApplication::sendEvent(widget, &event);
    }
    FakeEngineApi m_engine;
    ScopedEngineApi m_scope;
};

TEST_F(WidgetsTest, SpinEditFiltersTypingAndClampsWhenLeft) {
    SpinEdit edit;
    edit.setRange(0, 100, 5);
    edit.setValue(0);
    edit.clear();
    QTest::keyClicks(&edit, "12a3");
    EXPECT_EQ(edit.text(), QStringLiteral("123"));
    // The typed text stays as written while position already reads the value clamped to the range;
    // only leaving the field rewrites the text.
    EXPECT_EQ(edit.position(), 100);
    edit.clear();
    QTest::keyClicks(&edit, "500");
    EXPECT_EQ(edit.text(), QStringLiteral("500"));  // left as typed while typing
    loseFocus(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
    // setValue clamps as well: -7, below the minimum 0, shows as 0.
    edit.setValue(-7);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
}

TEST_F(WidgetsTest, SpinEditAnnouncesStepsButNotTyping) {
    SpinEdit edit;
    edit.setRange(-5, 5, 3);
    edit.setValue(4);
    QSignalSpy spy(&edit, &SpinEdit::spun);
    // From 4 in -5..5, the first Up reaches 5, the second cannot move but is still announced, and
    // Down returns to 4, giving three signals with the last carrying 4.
    QTest::keyClick(&edit, Qt::Key_Up);
    QTest::keyClick(&edit, Qt::Key_Up);  // stays at the top
    QTest::keyClick(&edit, Qt::Key_Down);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy[0][0].toInt(), SpinLineUp);
    EXPECT_EQ(spy[2][0].toInt(), SpinLineDown);
    EXPECT_EQ(spy[2][1].toInt(), 4);
    EXPECT_EQ(edit.text(), QStringLiteral("4"));
    // Typing changes the value without a spun signal, the SpinDown child button does emit one, and
    // disabling the edit also disables its SpinUp button.
    QTest::keyClicks(&edit, "1");
    EXPECT_EQ(spy.count(), 3);
    QTest::mouseClick(edit.findChild<QWidget*>("SpinDown"), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 4);
    edit.setEnabled(false);
    EXPECT_FALSE(edit.findChild<QWidget*>("SpinUp")->isEnabled());
}

TEST_F(WidgetsTest, EnterInAValueFieldCommitsAndNeverClosesTheDialog) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new SpinEdit(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(edit);
    layout->addWidget(ok);
    edit->setRange(0, 10, 4);
    dialog.show();
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, "42");
    // The field consumes Return: 42 is clamped to 10, the default OK button never fires, and the
    // dialog stays open with result 0.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
}

TEST_F(WidgetsTest, DecimalSpinEditUsesTheLanguageDecimalSeparator) {
    // Set before the edit is built, so its text uses ','. position counts hundredths, so 1.5 gives
    // 150.
    m_engine.texts["UNITS_DECSEP"] = ",";
    DecimalSpinEdit edit;
    edit.setRange(-10, 10, 8);
    edit.setValue(1.5);
    EXPECT_EQ(edit.text(), QStringLiteral("1,50"));
    EXPECT_EQ(edit.position(), 150);
    edit.clear();
    QTest::keyClicks(&edit, "2,25x");
    EXPECT_EQ(edit.text(), QStringLiteral("2,25"));
    EXPECT_EQ(edit.position(), 225);
    edit.setValue(-0.25);
    EXPECT_EQ(edit.text(), QStringLiteral("-0,24"));  // -24.5 truncates toward zero
    // 99 clamps to the maximum 10, and Down steps one hundredth to 9,99.
    edit.setValue(99);
    EXPECT_EQ(edit.text(), QStringLiteral("10,00"));
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.text(), QStringLiteral("9,99"));
}

TEST_F(WidgetsTest, TimeEditNormalisesWhenLeft) {
    TimeEdit edit;
    // The 'x' is dropped while typing. Leaving the field pads the text to 1:05.50, which reads as
    // 60 + 5.5 = 65.5 seconds.
    QTest::keyClicks(&edit, "1:5x.5");
    EXPECT_EQ(edit.text(), QStringLiteral("1:5.5"));
    loseFocus(&edit);
    EXPECT_EQ(edit.text(), QStringLiteral("1:05.50"));
    EXPECT_DOUBLE_EQ(edit.seconds(), 65.5);
    // 59.999 rounds to 60.00 at two decimals, which carries into a whole minute, 1:00.00.
    edit.setText("59.999");
    QTest::keyClick(&edit, Qt::Key_Enter);
    EXPECT_EQ(edit.text(), QStringLiteral("1:00.00"));
}

TEST(SelectionSlider, BarCoversTheSelectionInsideTheChannel) {
    const QRect channel(0, 0, 112, 10);  // inset: x 6..105 (100 wide), y 3..6
    // A 25..75 selection of 0..100 starts at 6 + 25 = 31 and is 50 wide; 0..100 fills the whole
    // 100-pixel inset. Both keep the inset's y of 3 and height of 4.
    EXPECT_EQ(SelectionSlider::selectionBar(channel, 0, 100, 25, 75), QRect(31, 3, 50, 4));
    EXPECT_EQ(SelectionSlider::selectionBar(channel, 0, 100, 0, 100), QRect(6, 3, 100, 4));
    // A zero-width range gives a null rectangle, while an empty selection in a real range gives an
    // empty one.
    EXPECT_TRUE(SelectionSlider::selectionBar(channel, 5, 5, 5, 5).isNull());
    EXPECT_TRUE(SelectionSlider::selectionBar(channel, 0, 100, 40, 40).isEmpty());
}

TEST(ThemedDialog, HitTestZones) {
    const QSize size(300, 200);
    struct Case {
        QPoint point;
        ThemedDialogHit hit;
    };
    // Points near an edge give that edge. Corner zones reach further in than the top edge: (290,
    // 20) is TopRight while (100, 20) is Caption. Everything else, the middle included, is
    // Caption.
    const Case cases[] = {
        {{10, 100}, ThemedDialogHit::Left},        {{100, 20}, ThemedDialogHit::Caption},
        {{100, 5}, ThemedDialogHit::Top},          {{5, 5}, ThemedDialogHit::TopLeft},
        {{290, 20}, ThemedDialogHit::TopRight},    {{150, 100}, ThemedDialogHit::Caption},
        {{295, 100}, ThemedDialogHit::Right},      {{150, 195}, ThemedDialogHit::Bottom},
        {{150, 175}, ThemedDialogHit::Caption},    {{20, 180}, ThemedDialogHit::BottomLeft},
        {{290, 190}, ThemedDialogHit::BottomRight}};
    for (const Case& c : cases) {
        // The streamed point names the failing case.
        EXPECT_EQ(ThemedDialog::hitTest(size, c.point), c.hit) << c.point.x() << "," << c.point.y();
    }
}

TEST(ThemedDialog, StaysInsideTheScreenArea) {
    const QRect area(0, 0, 1000, 800);
    // 950 + 200 passes the right edge at 1000, so the rectangle moves left to 800 and keeps its
    // size; negative corners move to 0.
    EXPECT_EQ(ThemedDialog::keepMovedInside(QRect(950, 100, 200, 100), area),
              QRect(800, 100, 200, 100));
    EXPECT_EQ(ThemedDialog::keepMovedInside(QRect(-30, -5, 200, 100), area), QRect(0, 0, 200, 100));
    // Sizing keeps the left and top and clamps the right edge from 1149 to 999, the area's last
    // pixel, so the width drops to 100.
    EXPECT_EQ(ThemedDialog::keepSizedInside(QRect(900, 100, 300, 100), area),
              QRect(QPoint(900, 100), QPoint(999, 199)));
}

TEST(ThemedDialog, ShapeAndColoursFollowTheStyle) {
    ThemedDialog plain(StyleOffice2000, nullptr);
    plain.resize(200, 120);
    plain.show();
    // Office 2000 sets no mask. The XP dialog's mask leaves out the corner pixel (1, 1) and keeps
    // the centre.
    EXPECT_TRUE(plain.mask().isEmpty());
    ThemedDialog rounded(StyleOfficeXP, nullptr);
    rounded.resize(200, 120);
    rounded.show();
    EXPECT_FALSE(rounded.mask().contains(QPoint(1, 1)));
    EXPECT_TRUE(rounded.mask().contains(QPoint(100, 60)));

    const ThemedDialogColors c2007 = ThemedDialog::colorsForStyle(StyleOffice2007);
    const QColor a = ThemeColor(StyleOffice2007, ThemeBase);
    const QColor b = ThemeColor(StyleOffice2007, ThemeDarkBase);
    // d is half the red gap between base and dark base. The dialog base lightens a by d and its
    // background darkens b by 2d, both held within 0..255.
    const int d = (a.red() - b.red()) / 2;
    EXPECT_EQ(c2007.base.red(), std::min(255, a.red() + d));
    EXPECT_EQ(c2007.background.red(), std::max(0, b.red() - 2 * d));
    // The plain dialog's outermost pixel must be painted in the frame colour.
    QImage image(plain.size(), QImage::Format_RGB32);
    plain.render(&image);
    EXPECT_EQ(image.pixelColor(0, 0), ThemedDialog::colorsForStyle(StyleOffice2000).frame);
}

TEST(ThemeColors, TheCurrentStyleIsTheSourcesAndOffice2007WithoutOne) {
    EXPECT_EQ(CurrentVisualStyle(), StyleOffice2007);
    int style = StyleOffice2003;
    // The lambda reads style by reference, so a later change shows in the next CurrentVisualStyle
    // call; an empty function brings back Office 2007.
    SetVisualStyleSource([&style] { return style; });
    EXPECT_EQ(CurrentVisualStyle(), StyleOffice2003);
    style = StyleNative;
    EXPECT_EQ(CurrentVisualStyle(), StyleNative);
    SetVisualStyleSource({});
    EXPECT_EQ(CurrentVisualStyle(), StyleOffice2007);
}

TEST(DialogUnits, ScaleWithTheFont) {
    QFont small = QApplication::font();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const DialogUnits a(small);
    const DialogUnits b(large);
    EXPECT_GT(b.x(100), a.x(100));
    // x(4) equals the base width and y(8) the base height, and rect takes its four arguments in
    // those same units.
    EXPECT_EQ(a.y(8), a.baseHeight());
    EXPECT_EQ(a.x(4), a.baseWidth());
    EXPECT_EQ(a.rect(4, 8, 4, 8),
              QRect(a.baseWidth(), a.baseHeight(), a.baseWidth(), a.baseHeight()));
}

}  // namespace
