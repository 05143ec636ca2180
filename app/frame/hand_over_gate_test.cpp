#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <algorithm>

#include "app/core/hand_over_queue.h"
#include "app/frame/frame_test_support.h"
#include "app/frame/main_frame.h"
#include "ui/services/modal_test_support.h"
#include "ui/settings/password_store.h"

namespace {

class HandOverGateTest : public ::testing::Test {
protected:
    HandOverGateTest()
        : m_scope(engine), m_services(&boxes, &dialogs, nullptr), frame(nullptr, nullptr) {
        engine.texts = {{"HANDOVER_WAIT_DIALOG", "Opens when this dialog closes: %1"},
                        {"HANDOVER_WAIT_MENU", "Opens when this menu closes: %1"},
                        {"HANDOVER_WAIT_NAMED_MENU", "Opens when the %1 menu closes: %2"}};
        frame.setHandOverQueue(&handOvers);
    }

    int opened(const std::string& path) const {
        return static_cast<int>(
            std::count(engine.calls.begin(), engine.calls.end(), "OpenLayout " + path));
    }

    FrameFakeEngine engine;
    ScopedEngineApi m_scope;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    ScopedUiServices m_services;
    HandOverQueue handOvers;
    MainFrame frame;
};

// A layout handed over while a menu is open waits for the menu the user opened, and the status
// bar names it by its title: a submenu closes with the menu it came from, and a menu that runs in
// an event loop of its own (a picture's, the timeline's) is still a menu, not a dialog.
TEST_F(HandOverGateTest, TheNoteOfALayoutWaitingForAMenuNamesTheMenuTheUserOpened) {
    const struct {
        const char* name;
        QString title;
        bool inSubmenu;
        bool ownLoop;
        QString shown;
    } cases[] = {
        {"titled", "&File", false, false, "Opens when the File menu closes: handed.tvl"},
        {"in its submenu", "&File", true, false, "Opens when the File menu closes: handed.tvl"},
        {"in its own loop", "Picture", false, true,
         "Opens when the Picture menu closes: handed.tvl"},
        {"untitled", "", false, false, "Opens when this menu closes: handed.tvl"},
    };
    int opens = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMenu menu(c.title);
        menu.addAction(QStringLiteral("Item"));
        QMenu* recent = menu.addMenu(QStringLiteral("&Recent"));
        recent->addAction(QStringLiteral("one.tvl"));
        QString shown;
        HandOverWait gate = HandOverWait::None;
        bool waited = false;
        auto handOverWhileOpen = [&] {
            if (c.inSubmenu) {
                menu.setActiveAction(recent->menuAction());
                if (!WaitFor([&] { return QApplication::activePopupWidget() == recent; })) return;
            }
            handOvers.add("/tmp/handed.tvl");
            WaitFor([&] { return !frame.statusPane()->text().isEmpty(); });
            shown = frame.statusPane()->text();
            gate = frame.handOverWait();
            waited = opened("/tmp/handed.tvl") == opens;
            while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        };
        if (c.ownLoop) {
            // Opened from the program's own event loop, as a right-click opens it.
            QEventLoop programLoop;
            QTimer::singleShot(0, &menu, [&] {
                QTimer::singleShot(0, &menu, handOverWhileOpen);
                menu.exec(QPoint(20, 20));
                programLoop.quit();
            });
            programLoop.exec();
        } else {
            menu.popup(QPoint(20, 20));
            ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == &menu; }));
            handOverWhileOpen();
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(gate == HandOverWait::Menu);
        EXPECT_TRUE(waited);
        EXPECT_TRUE(WaitFor([&] { return opened("/tmp/handed.tvl") == opens + 1; }));
        EXPECT_TRUE(frame.statusPane()->text().isEmpty());
        opens = opened("/tmp/handed.tvl");
    }
}

// A handed-over name that looks like markup is shown as it is, never read as markup.
TEST_F(HandOverGateTest, TheNoteShowsAWaitingNameAsItIs) {
    QMenu menu(QStringLiteral("&File"));
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(20, 20));
    ASSERT_TRUE(WaitFor([&] { return QApplication::activePopupWidget() == &menu; }));
    handOvers.add("/tmp/<b>bold<b>.tvl");
    ASSERT_TRUE(WaitFor([&] { return !frame.statusPane()->text().isEmpty(); }));
    EXPECT_EQ(frame.statusPane()->text(),
              QStringLiteral("Opens when the File menu closes: <b>bold<b>.tvl"));
    EXPECT_EQ(frame.statusPane()->textFormat(), Qt::PlainText);
    menu.close();
    EXPECT_TRUE(WaitFor([&] { return opened("/tmp/<b>bold<b>.tvl") == 1; }));
}

}  // namespace
