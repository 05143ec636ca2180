#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

class CommandBarHost;
class QMainWindow;
class QToolBar;

// The main frame's command bars, or null when there are none yet (no frame, or tests that
// build none); never makes them.
CommandBarHost* FrameCommandBars();

// Copies of the main frame's toolbars inside a timeline or preview window: made at once, and
// made again whenever the frame rebuilds its bars (language, beginner mode, customisation).
class PaneToolBars {
public:
    // `prepare` runs on every copy made, before it is shown.
    PaneToolBars(QMainWindow* window, QStringList names,
                 std::function<void(QToolBar*)> prepare = nullptr);
    void rebuild();
    const QList<QPointer<QToolBar>>& bars() const { return m_bars; }

private:
    QMainWindow* m_window;
    QStringList m_names;
    std::function<void(QToolBar*)> m_prepare;
    QList<QPointer<QToolBar>> m_bars;
    bool m_connected = false;
    bool m_retried = false;
};

// Runs an update pass for the commands at once (after the window changed what they show).
void UpdateCommandsNow(std::initializer_list<int> ids);
