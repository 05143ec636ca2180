#pragma once

#include <QDBusConnection>
#include <QElapsedTimer>

// Render progress on the program's taskbar button or dock icon: the launcher-entry signal
// (com.canonical.Unity.LauncherEntry.Update) that Plasma's task manager and the GNOME docks show
// for the program's desktop entry. Nothing is sent where the bus is not connected.
class LauncherProgress {
public:
    // The session bus when one runs (DBUS_SESSION_BUS_ADDRESS is set), else a connection that
    // is not connected: nothing then tries to start a bus.
    static QDBusConnection sessionBus();

    explicit LauncherProgress(const QDBusConnection& bus = sessionBus());
    // Clears what it showed.
    ~LauncherProgress();
    LauncherProgress(const LauncherProgress&) = delete;
    LauncherProgress& operator=(const LauncherProgress&) = delete;

    // Shows `fraction` (0..1) of the work done. A dock redraws on every signal, so updates
    // closer together than MinIntervalMs are left out.
    void show(double fraction);
    // Hides the progress; always sent when something was shown.
    void clear();

    static constexpr int MinIntervalMs = 250;

private:
    void send(double fraction, bool visible);

    QDBusConnection m_bus;
    QElapsedTimer m_sinceSent;
    bool m_shown = false;
};
