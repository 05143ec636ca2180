/*
 * Builds copies of the main frame's toolbars inside another main window and keeps them in step.
 * rebuild removes the old copies, makes new ones from the frame's CommandBarHost, and runs again
 * whenever the host's bars emit built. If the frame has no bar host yet, one deferred retry is
 * made. UpdateCommandsNow asks the same host's router to refresh the given command ids.
 */
#include "app/panes/pane_toolbars.h"

#include <QMainWindow>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

#include "app/commands/command_bars.h"
#include "app/commands/command_router.h"
#include "app/frame/command_bar_host.h"
#include "app/frame/main_frame.h"

CommandBarHost* FrameCommandBars() {
    MainFrame* frame = RunningMainFrame();
    if (frame == nullptr) return nullptr;
    // Only a direct child with this object name counts.
    return frame->findChild<CommandBarHost*>(QStringLiteral("CommandBarHost"),
                                             Qt::FindDirectChildrenOnly);
}

PaneToolBars::PaneToolBars(QMainWindow* window, QStringList names,
                           std::function<void(QToolBar*)> prepare)
    : m_window(window), m_names(std::move(names)), m_prepare(std::move(prepare)) {
    rebuild();
}

void PaneToolBars::rebuild() {
    // QPointer is null for a copy already deleted elsewhere, and such a copy is skipped. The
    // others are taken off the window, hidden and deleted through the event loop.
    for (const QPointer<QToolBar>& bar : m_bars) {
        if (!bar) continue;
        m_window->removeToolBar(bar);
        bar->hide();
        bar->deleteLater();
    }
    m_bars.clear();
    CommandBarHost* host = FrameCommandBars();
    if (host == nullptr) {
        // A layout named on the command line opens before the frame has its bars: look again
        // once the start-up has finished.
        if (!m_retried && RunningMainFrame() != nullptr) {
            // m_retried is never cleared, so a window retries at most once; if the bars are still
            // missing then, it gets no copies until rebuild is called again.
            m_retried = true;
            QTimer::singleShot(0, m_window, [this] { rebuild(); });
        }
        return;
    }
    if (!m_connected) {
        // Connected once per object; with m_window as context, the connection ends when the window
        // is destroyed.
        QObject::connect(&host->bars(), &CommandBars::built, m_window, [this] { rebuild(); });
        m_connected = true;
    }
    bool first = true;
    for (const QString& name : m_names) {
        QToolBar* bar = host->bars().createToolBarCopy(name, m_window);
        if (bar == nullptr) continue;
        // A copy with no actions is deleted rather than shown as an empty row.
        if (bar->actions().isEmpty()) {
            delete bar;
            continue;
        }
        bar->setFloatable(false);
        // A slider in a bar that spans the window takes the room the buttons leave.
        for (QSlider* slider : bar->findChildren<QSlider*>()) {
            slider->setMinimumSize(60, slider->height());
            slider->setMaximumSize(QWIDGETSIZE_MAX, slider->height());
            slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        if (m_prepare) m_prepare(bar);
        // Each copy takes a row of its own across the window.
        if (!first) m_window->addToolBarBreak(Qt::TopToolBarArea);
        m_window->addToolBar(Qt::TopToolBarArea, bar);
        bar->show();
        m_bars << bar;
        first = false;
    }
    // The new copies' commands are brought up to date at once.
    host->router().updateAll();
}

void UpdateCommandsNow(std::initializer_list<int> ids) {
    CommandBarHost* host = FrameCommandBars();
    if (host == nullptr) return;
    for (int id : ids) host->router().update(id);
}
