/*
 * Tests the widgets that commands drive: the preview slider on a toolbar, the item colour button
 * and its grid popup, the standalone colour picker, the theme colour tables, and the item opacity
 * popup button. A fixture builds a registry from the built-in layout, a router whose route returns
 * one fake target, and bars built into a main window. Tests either push CommandUpdate values
 * through the registry and inspect the widgets, or drive the widgets with QTest and check which
 * ids and arguments reached the fake target. The route and the handled ids are set before
 * updateAll runs.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>
#include <memory>
#include <vector>

#include "app/commands/command_bars.h"
#include "app/commands/command_router.h"
#include "app/commands/command_test_support.h"
#include "engine/text/builtin_language.h"
#include "engine/text/language_table.h"
#include "ui/commands/color_grid.h"
#include "ui/commands/color_picker_button.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/commands/command_slider.h"
#include "ui/commands/item_grid_colors.h"
#include "ui/commands/toolbar_slider.h"
#include "ui/theme/view_style.h"

namespace {

class CommandControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadLanguageText(BuiltInLanguageText());
        registry = std::make_unique<CommandRegistry>(BuiltinCommandLayout());
        router = std::make_unique<CommandRouter>(*registry);
        // The lambda keeps a pointer to target, so target must outlive the router.
        router->setRoute([this] { return std::vector<CommandTarget*>{&target}; });
        bars = std::make_unique<CommandBars>(*registry, router.get());
        window = std::make_unique<QMainWindow>();
        bars->build(window.get(), false);
        // Only these three ids are marked handled; updateAll then sends a first update pass
        // through the route.
        target.handled = {ID_PREVIEW_SLIDER, ID_EDIT_ITEMCOLOR, ID_EDIT_ITEMCOLOR_COLORS};
        router->updateAll();
    }
    void TearDown() override {
        // Bars is reset before window, so the bars are destroyed while the window they were built
        // into still exists.
        bars.reset();
        window.reset();
    }

    // Declared first so it is destroyed last, after the router whose route points at it.
    FakeCommandTarget target;
    std::unique_ptr<CommandRegistry> registry;
    std::unique_ptr<CommandRouter> router;
    std::unique_ptr<CommandBars> bars;
    std::unique_ptr<QMainWindow> window;
};

TEST_F(CommandControlsTest, SliderFollowsItsBarAndRunsItsCommand) {
    QToolBar* bar = bars->createToolBarCopy("TB_PREVIEWSLIDER", window.get());
    window->addToolBar(Qt::TopToolBarArea, bar);
    // The slider is found by its object name inside the toolbar copy, not on the original bar.
    auto* slider = bar->findChild<CommandSlider*>("commandSlider");
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->size(), QSize(400, 30));
    // Adding the same bar to the left area moves it there; the slider turns vertical and swaps to
    // a 34-wide, 400-long shape.
    window->addToolBar(Qt::LeftToolBarArea, bar);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_EQ(slider->size(), QSize(34, 400));
    // Text-only buttons shorten the vertical slider from 400 to 300 while the width stays 34.
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    EXPECT_EQ(slider->size(), QSize(34, 300));
    EXPECT_EQ(ToolbarSlider::controlSize(Qt::Horizontal, Qt::ToolButtonTextBesideIcon),
              QSize(200, 30));

    // An update sets range and position without running the command; the tick frequency is
    // passed on only when it changes.
    CommandUpdate u;
    u.id = ID_PREVIEW_SLIDER;
    u.slider = SliderState{0, 99, 10, 5};
    registry->applyUpdate(u);
    // The second identical update repeats the same tick interval of 5, so tickChangesSent stays at
    // 1.
    registry->applyUpdate(u);
    EXPECT_EQ(slider->maximum(), 99);
    EXPECT_EQ(slider->value(), 10);
    EXPECT_EQ(slider->tickInterval(), 5);
    EXPECT_EQ(slider->tickChangesSent(), 1);
    EXPECT_TRUE(target.ran.empty());

    // Every movement by keyboard runs the command with the new position.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Up);
    ASSERT_EQ(target.ranIds(), std::vector<int>{ID_PREVIEW_SLIDER});
    // Key_Up from position 10 moves to 11, and that new position is passed to the command.
    EXPECT_EQ(target.ran[0].second.position, 11);

    // The right button belongs to the bar: the thumb stays.
    target.ran.clear();
    const int before = slider->value();
    // The click lands at the horizontal middle, 5 pixels above the slider's bottom edge.
    QTest::mouseClick(slider, Qt::RightButton, {},
                      QPoint(slider->width() / 2, slider->height() - 5));
    EXPECT_EQ(slider->value(), before);
    EXPECT_TRUE(target.ran.empty());
}

TEST_F(CommandControlsTest, ItemColourButtonAndGrid) {
    QAction* color = registry->action(ID_EDIT_ITEMCOLOR);
    const QImage automatic = registry->action(ID_EDIT_ITEMCOLOR_AUTO)->icon().pixmap(16).toImage();
    const QImage more = registry->action(ID_EDIT_ITEMCOLOR_MORE)->icon().pixmap(16).toImage();
    CommandUpdate u;
    u.id = ID_EDIT_ITEMCOLOR;
    // A colour of -1 shows the automatic icon, -2 shows the icon of the more-colours command, and
    // any other value is drawn as a swatch.
    u.color = -1;
    registry->applyUpdate(u);
    EXPECT_EQ(color->icon().pixmap(16).toImage(), automatic);
    u.color = -2;
    registry->applyUpdate(u);
    EXPECT_EQ(color->icon().pixmap(16).toImage(), more);
    u.color = 0x00ff00;
    registry->applyUpdate(u);
    // Pixel (8,14) of the 16-pixel icon carries the swatch, so 0x00ff00 reads back as pure green.
    EXPECT_EQ(color->icon().pixmap(16).toImage().pixelColor(8, 14), QColor(0, 255, 0));

    // The grid in the popup runs its command with the colour picked.
    QMenu* popup = bars->popupMenu("EDIT_ITEMCOLOR");
    auto* gridAction = qobject_cast<QWidgetAction*>(registry->action(ID_EDIT_ITEMCOLOR_COLORS));
    ASSERT_TRUE(gridAction);
    popup->popup(QPoint(0, 0));
    auto* grid = popup->findChild<ColorGrid*>();
    ASSERT_TRUE(grid);
    // After a 2-pixel margin, the point lies 5 pixels into the third cell of the first row, which
    // is grid index 2.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(2 + ColorGrid::Cell * 2 + 5, 2 + 5));
    ASSERT_EQ(target.ranIds(), std::vector<int>{ID_EDIT_ITEMCOLOR_COLORS});
    EXPECT_EQ(target.ran[0].second.color, ItemGridColors()[2]);
    // Picking a colour also closes the popup.
    EXPECT_FALSE(popup->isVisible());
}

// The popup is built twice to check that a rebuilt popup again holds just the Automatic entry and
// the grid, and that it marks the current colour.
TEST(ColorPicker, PopupShowsOnlyTheStandardColoursEveryTime) {
    ColorPickerButton picker;
    picker.setShowAutomatic(true, QStringLiteral("Automatic"));
    int chosen = -5;
    QObject::connect(&picker, &ColorPickerButton::colorChanged, [&](int rgb) { chosen = rgb; });
    for (int round = 0; round < 2; ++round) {
        QMenu* popup = picker.buildPopup();
        QList<QAction*> actions = popup->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Automatic"));
        auto* grid = popup->findChild<ColorGrid*>();
        ASSERT_TRUE(grid);
        EXPECT_EQ(grid->selected(), picker.color());
        // Column 0 of row 4 gives index 32, which means eight cells per row.
        QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(2 + 5, 2 + ColorGrid::Cell * 4 + 5));
        EXPECT_EQ(chosen, ItemGridColors()[32]);
        EXPECT_EQ(picker.color(), ItemGridColors()[32]);
    }
    // Triggering the Automatic entry reports -1.
    picker.buildPopup()->actions()[0]->trigger();
    EXPECT_EQ(chosen, -1);
}

// With eight cells per row, Right then Down moves from 9 to 18, and Right at index 39 stays put,
// so Left lands on 38. Down from the bottom row and Up from the top row leave the grid for the
// Automatic entry, which picks -1. Down from Automatic enters the grid at cell 0.
TEST(ColorPicker, ArrowsMoveTheHighlightAndReturnPicksIt) {
    const auto& grid = ItemGridColors();
    const struct {
        int current;
        std::vector<Qt::Key> keys;
        int picked;
    } cases[] = {
        {grid[9], {Qt::Key_Right, Qt::Key_Down, Qt::Key_Return}, grid[18]},
        {grid[39], {Qt::Key_Right, Qt::Key_Left, Qt::Key_Enter}, grid[38]},
        // Below the bottom row the keys leave the grid for the popup's next entry.
        {grid[37], {Qt::Key_Down, Qt::Key_Return}, -1},
        {grid[3], {Qt::Key_Left, Qt::Key_Left, Qt::Key_Space}, grid[1]},
        {-1, {Qt::Key_Down, Qt::Key_Right, Qt::Key_Return}, grid[1]},
        {grid[2], {Qt::Key_Up, Qt::Key_Return}, -1},
    };
    for (const auto& c : cases) {
        ColorPickerButton picker;
        picker.setShowAutomatic(true, QStringLiteral("Automatic"));
        picker.setColor(c.current);
        picker.show();
        int chosen = -5;
        QObject::connect(&picker, &ColorPickerButton::colorChanged, [&](int rgb) { chosen = rgb; });
        // Clicking the button opens the popup that the keys below are sent to.
        picker.click();
        for (Qt::Key key : c.keys) {
            // Keys reach the popup's focus widget, as the application delivers them.
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_TRUE(popup) << c.current;
            // Falls back to the popup itself when no child of it has focus.
            QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, key);
        }
        EXPECT_EQ(chosen, c.picked) << c.current;
        // Every case ends with a pick, so the popup must be closed.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.current;
    }
}

TEST(ThemeColors, TableOfEachStyle) {
    // Numbers above 62 are literal 0x00BBGGRR colours.
    EXPECT_EQ(ThemeColor(StyleOffice2007, 0x00332211), QColor(0x11, 0x22, 0x33));
    // Every style answers every number, and the styles differ in their toolbar face and base.
    for (int style = StyleOffice2000; style <= StyleNative; ++style) {
        // Numbers 0 to 62 are table entries, and each must give a valid colour.
        for (int i = 0; i < 63; ++i)
            EXPECT_TRUE(ThemeColor(style, i).isValid()) << style << " " << i;
        // Only pairs of styles below StyleNative are compared.
        for (int other = style + 1; other < StyleNative; ++other) {
            EXPECT_NE(ThemeColor(style, ThemeToolbarFace), ThemeColor(other, ThemeToolbarFace));
            EXPECT_NE(ThemeColor(style, ThemeBase), ThemeColor(other, ThemeBase));
        }
        // The palette agrees with the table the program's drawing reads.
        EXPECT_EQ(ViewStylePalette(style).color(QPalette::Highlight),
                  ThemeColor(style, ThemeHighlight));
    }
    EXPECT_EQ(ValidViewStyle(1068), StyleOffice2007);
    EXPECT_EQ(ValidViewStyle(1074), StyleOffice2007);
    EXPECT_EQ(ValidViewStyle(1069), StyleOffice2000);
}

}  // namespace

// The opacity button takes its icon from whatever command the update names in shownCommand.
TEST_F(CommandControlsTest, ItemPopupButtonsShowTheItemTheUpdateNames) {
    QAction* opacity = registry->action(ID_EDIT_ITEMOPACITY);
    const QImage mixed = registry->action(ID_EDIT_DOTOPACITY_MIX)->icon().pixmap(16).toImage();
    const QImage half = registry->action(ID_EDIT_LINEOPACITY_128)->icon().pixmap(16).toImage();
    CommandUpdate u;
    u.id = ID_EDIT_ITEMOPACITY;
    u.shownCommand = ID_EDIT_DOTOPACITY_MIX;
    registry->applyUpdate(u);
    EXPECT_EQ(opacity->icon().pixmap(16).toImage(), mixed);
    u.shownCommand = ID_EDIT_LINEOPACITY_128;
    registry->applyUpdate(u);
    EXPECT_EQ(opacity->icon().pixmap(16).toImage(), half);
    // The same item again leaves the button as it is.
    opacity->setIcon(QIcon());
    registry->applyUpdate(u);
    EXPECT_TRUE(opacity->icon().isNull());
}
