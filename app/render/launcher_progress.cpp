/*
 * Shows or hides render progress for the program's desktop entry by sending the launcher-entry
 * Update signal on a D-Bus connection. show throttles and marks progress as shown; clear and the
 * destructor send one hiding update, and only after something was shown.
 */
#include "app/render/launcher_progress.h"

#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

namespace {

constexpr char kObjectPath[] = "/tavrolin/LauncherEntry";
constexpr char kInterface[] = "com.canonical.Unity.LauncherEntry";
constexpr char kApplication[] = "application://tavrolin.desktop";

}  // namespace

QDBusConnection LauncherProgress::sessionBus() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return QDBusConnection(QStringLiteral("tavrolin-no-bus"));
    return QDBusConnection::sessionBus();
}

LauncherProgress::LauncherProgress(const QDBusConnection& bus) : m_bus(bus) {}

LauncherProgress::~LauncherProgress() {
    clear();
}

void LauncherProgress::show(double fraction) {
    // The first show always goes out; a later one at, say, 100 ms after the last send is dropped.
    if (m_shown && m_sinceSent.isValid() && m_sinceSent.elapsed() < MinIntervalMs) return;
    send(std::clamp(fraction, 0.0, 1.0), true);
    m_shown = true;
}

void LauncherProgress::clear() {
    if (!m_shown) return;
    // Cleared before sending, so a second clear or the destructor sends nothing more.
    m_shown = false;
    send(0.0, false);
}

void LauncherProgress::send(double fraction, bool visible) {
    // The timer restarts even without a connection, so throttling holds there too.
    m_sinceSent.start();
    if (!m_bus.isConnected()) return;
    QDBusMessage update = QDBusMessage::createSignal(
        QLatin1String(kObjectPath), QLatin1String(kInterface), QStringLiteral("Update"));
    update << QLatin1String(kApplication)
           << QVariantMap{{QStringLiteral("progress"), fraction},
                          {QStringLiteral("progress-visible"), visible}};
    m_bus.send(update);
}
