// The gate between the layouts later starts hand over and the main frame: what keeps them
// waiting, where the user reads why, and their open once nothing does.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QThread>
#include <cerrno>

#include "app/core/command_line.h"
#include "app/core/hand_over_queue.h"
#include "app/frame/layout_guard.h"
#include "app/frame/main_frame.h"
#include "ui/services/ui_services.h"
#include "ui/text/shown_file_name.h"
#include "ui/text/text_helpers.h"

QString MainFrame::handOverRefusal(const QByteArray& text) {
    if (text.startsWith('*') || !IsPathTooLong(text)) return {};
    // The whole name, megabytes of it, would keep the message box busy for minutes.
    return LookupText("ERR_LAYOUT_NAMETOOLONG")
        .arg(ShownFileName(text), qt_error_string(ENAMETOOLONG));
}

void MainFrame::setHandOverQueue(HandOverQueue* queue) {
    m_handOvers = queue;
    if (queue != nullptr) queue->serveWith(this);
}

void MainFrame::setDialogClosedByHandOver(QDialog* dialog) {
    m_closedByHandOver = dialog;
}

HandOverWait MainFrame::handOverWait() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal == m_closedByHandOver) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
    // A render uses the layout an open would free, and the close that may follow it would end
    // the program with the handed-over layout just opened.
    if (IsRenderRunning() || m_closeAfterRender || m_automaticRenderDue)
        return HandOverWait::Render;
    // A dialog may hold pointers into the layout an open would free; it closes first.
    if (modal != nullptr) return HandOverWait::Dialog;
    // What the user picks in a menu (Exit, Close) is meant for the layout it was opened over. A
    // picture's or the timeline's menu runs in an event loop of its own: it is still the menu
    // that the user closes.
    if (QApplication::activePopupWidget() != nullptr) return HandOverWait::Menu;
    // A question's box has gone, but the code that asked it still waits in its event loop to act
    // on the answer, meant for the open layout: whatever asked (a box, a file dialog, a menu's
    // exec), nothing opens until control is back in the program's own loop, the first.
    if (QThread::currentThread()->loopLevel() > 1) return HandOverWait::Dialog;
    // A close would close the handed-over layout in the old one's place, and end the program.
    if (m_layoutBusy.isHeld() || m_closing > 0) return HandOverWait::Busy;
    return HandOverWait::None;
}

bool MainFrame::openHandedOver(const QByteArray& text) {
    if (const QString refusal = handOverRefusal(text); !refusal.isEmpty()) {
        ShowMessage(this, refusal, MessageKind::Error);
        return true;
    }
    const bool file = !text.startsWith('*');
    if (!acquireLayout(nullptr, HandedOverNames({text}))) {
        // The user kept the open layout: the handed-over file stays where it can be opened.
        if (file) {
            m_recentFiles.add(AbsoluteCleanPath(text, CurrentFolderBytes()));
            onRecentFilesChanged();
        }
        return false;
    }
    if (file) {
        openLayoutFile(text);
    } else {
        openLayoutText(QString::fromUtf8(text.mid(1)));
    }
    return true;
}

void MainFrame::bringToFront() {
    // The user is in this window's menu: raising the window would bury the menu, which still
    // takes every click and key.
    if (QApplication::activePopupWidget() != nullptr) return;
    if (isMinimized()) showNormal();
    QWidget* target = QApplication::activeModalWidget();
    if (target == nullptr) target = this;
    target->raise();
    target->activateWindow();
}

QString MainFrame::openMenuName() {
    // The menu the user opened: a submenu closes with it, and the layout waits for it alone.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QList<QMenu*> seen;
    while (menu != nullptr && !seen.contains(menu)) {
        seen << menu;
        QMenu* opener = nullptr;
        for (QObject* holder : menu->menuAction()->associatedObjects()) {
            auto* parent = qobject_cast<QMenu*>(holder);
            if (parent != nullptr && parent->isVisible()) opener = parent;
        }
        if (opener == nullptr) return PlainTitle(menu->title());
        menu = opener;
    }
    return {};
}

void MainFrame::showHandOverWait(const QString& text) {
    if (m_statusPane->text() != text) m_statusPane->setText(text);
}
