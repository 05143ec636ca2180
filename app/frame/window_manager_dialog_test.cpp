/*
 * Runs the window dialog over a real workspace, with window state from a fake engine and texts
 * from the real language table. The fixture shows a sized No Tabs workspace with beginner mode
 * off, and add() puts a picture frame into it and restores it. Each test opens a dialog and checks
 * its rows, button states and texts, or the frame geometry that tiling gives.
 */
#include "app/frame/window_manager_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <memory>

#include "app/core/main_app.h"
#include "app/workspace/child_frame.h"
#include "app/workspace/mdi_background.h"
#include "app/workspace/picture_workspace.h"
#include "tests/support/engine_fixture.h"
#include "ui/bridge/engine_facade.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/text/text_helpers.h"

namespace {

// The real language table over the fake's window state.
class LanguageFakeEngine : public FakeEngineApi {
public:
    // Only text lookups reach the real engine; the rest is the fake's, so tests can set
    // beginnerMode on it.
    int CopyLanguageText(const char* key, char* buffer, int* size) override {
        return m_real->CopyLanguageText(key, buffer, size);
    }

private:
    std::unique_ptr<EngineApi> m_real = MakeRealEngineApi();
};

class WindowManagerTest : public ::testing::Test {
protected:
    WindowManagerTest() : m_scope(engine) {
        engine.beginnerMode = 0;
        workspace.setMode(PictureWorkspace::NoTabs);
        workspace.resize(800, 600);
        workspace.show();
    }
    ChildFrame* add(int morph, int side) {
        // Captions count from 1, so add(0, 1) gives "Morph 1 - Picture 2", the text expected at
        // row 1.
        auto* frame = new ChildFrame(ChildFrame::Kind::Picture, PictureRef{morph, side, -1});
        frame->setCaption(QStringLiteral("Morph %1 - Picture %2").arg(morph + 1).arg(side + 1));
        workspace.addFrame(frame);
        workspace.restore(frame);
        return frame;
    }
    // Members are built in declaration order. First comes session, then m_language, whose comma
    // expression exists only to run loadLanguage at that point. The fake, the scope over it and
    // the workspace follow.
    EngineSession session;
    // The built-in table, loaded into the real engine before the fake takes over.
    bool m_language = (MainApp::loadLanguage(QString()), true);
    LanguageFakeEngine engine;
    ScopedEngineApi m_scope;
    PictureWorkspace workspace;
};

TEST_F(WindowManagerTest, ListsTheWindowsWithTheKitsButtonsButNoSave) {
    add(0, 0);
    ChildFrame* b = add(0, 1);
    add(1, 1);
    workspace.activate(b);
    WindowManagerDialog dialog(&workspace);
    dialog.show();
    QApplication::processEvents();

    ASSERT_EQ(dialog.windowList()->count(), 3);
    EXPECT_EQ(dialog.windowList()->item(1)->text(), QStringLiteral("Morph 1 - Picture 2"));
    EXPECT_EQ(dialog.windowList()->currentRow(), 1);  // the active window is selected
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Windows"));
    EXPECT_FALSE(dialog.windowIcon().isNull());
    QStringList texts;
    // findChildren reports the buttons in creation order, which is ButtonKeys order; each must be
    // at least as wide as its text needs, within 2 pixels.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        texts << button->text();
        EXPECT_LE(button->sizeHint().width(), button->width() + 2) << button->text().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{"&Activate", "&OK", "C&lose Window", "&Cascade",
                                  "Tile &Horizontally", "Tile &Vertically", "&Minimize"}));
    for (QLabel* label : dialog.findChildren<QLabel*>())
        EXPECT_FALSE(label->text().startsWith("DLG")) << label->text().toStdString();
    dialog.grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("window_manager.png"));
}

TEST_F(WindowManagerTest, ActivatesClosesAndMinimisesTheSelectedWindows) {
    ChildFrame* a = add(0, 0);
    ChildFrame* b = add(0, 1);
    ChildFrame* c = add(1, 1);
    // With a active, row 0 starts selected, so also selecting row 2 gives two selected frames.
    workspace.activate(a);
    WindowManagerDialog dialog(&workspace);
    QListWidget* list = dialog.windowList();

    // Several selected: no single window to activate.
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    EXPECT_FALSE(dialog.button("DLGWINDOWS_ACTIVATE")->isEnabled());
    dialog.button("DLGWINDOWS_MINIMIZE")->click();
    EXPECT_TRUE(a->parentWidget()->isMinimized());
    EXPECT_TRUE(c->parentWidget()->isMinimized());
    EXPECT_FALSE(b->parentWidget()->isMinimized());

    dialog.button("DLGWINDOWS_CLOSE")->click();
    EXPECT_EQ(workspace.frames(), QList<ChildFrame*>{b});
    ASSERT_EQ(list->count(), 1);

    // A window that may not close (beginner mode) stays listed.
    engine.beginnerMode = 1;
    list->item(0)->setSelected(true);
    // The close is refused now, so the rebuilt list still holds b.
    dialog.button("DLGWINDOWS_CLOSE")->click();
    EXPECT_EQ(list->count(), 1);

    ChildFrame* d = add(2, 0);
    // This dialog lists b then d; clearing drops the row it selected for the active frame, so only
    // d in row 1 is selected.
    WindowManagerDialog second(&workspace);
    second.windowList()->clearSelection();
    second.windowList()->item(1)->setSelected(true);
    ASSERT_TRUE(second.button("DLGWINDOWS_ACTIVATE")->isEnabled());
    second.button("DLGWINDOWS_ACTIVATE")->click();
    EXPECT_EQ(workspace.activeFrame(), d);
    EXPECT_EQ(second.result(), QDialog::Accepted);

    // Tab forms have no minimised windows.
    workspace.setMode(PictureWorkspace::TabGroups);
    WindowManagerDialog tabbed(&workspace);
    tabbed.windowList()->item(0)->setSelected(true);
    // Minimise is off in tab groups even with a row selected, while arranging needs only a
    // non-empty list.
    EXPECT_FALSE(tabbed.button("DLGWINDOWS_MINIMIZE")->isEnabled());
    EXPECT_TRUE(tabbed.button("WINDOW_CASCADE")->isEnabled());
}

TEST_F(WindowManagerTest, TilingMakesRowsOrColumnsCoveringTheArea) {
    const QList<ChildFrame*> frames = {add(0, 0), add(0, 1), add(1, 1)};
    const QRect client = workspace.clientRect();
    struct Case {
        Qt::Orientation orientation;
        bool columns;
    };
    // Qt::Horizontal must give full-height columns from left to right, and Qt::Vertical full-width
    // rows from top to bottom.
    for (const Case& c : {Case{Qt::Horizontal, true}, Case{Qt::Vertical, false}}) {
        workspace.tile(c.orientation);
        int edge = 0;
        for (ChildFrame* frame : frames) {
            const QRect r = workspace.frameGeometry(frame);
            if (c.columns) {
                EXPECT_EQ(r.left(), edge);
                EXPECT_EQ(r.top(), 0);
                EXPECT_EQ(r.height(), client.height());
                // QRect::right() is left + width - 1, so right() + 1 is where the next column must
                // start, allowing no gap or overlap.
                edge = r.right() + 1;
            } else {
                EXPECT_EQ(r.top(), edge);
                EXPECT_EQ(r.left(), 0);
                EXPECT_EQ(r.width(), client.width());
                edge = r.bottom() + 1;
            }
        }
        // The last edge meeting the client width or height shows that the frames fill the whole
        // area.
        EXPECT_EQ(edge, c.columns ? client.width() : client.height());
    }
}

}  // namespace
