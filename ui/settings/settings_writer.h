#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QSettings;

// Writes the settings file a moment after the code that changed a setting asks for it, so that
// a program that is killed keeps what changed, and a burst of changes (a window being dragged
// to a new size) is written once: `putChanges` puts the values that changed into the store and
// the store is written out. The first time the store cannot be written, `refused` names its
// folder and the system's reason; later failures stay quiet, and every later change is tried
// again.
class SettingsWriter : public QObject {
    Q_OBJECT

public:
    static constexpr int WriteDelayMs = 500;

    SettingsWriter(QSettings& store, std::function<void()> putChanges, QObject* parent = nullptr);

    // Writes WriteDelayMs from now; calls in between write once.
    void writeSoon();
    // Puts the changes into the store and writes it out now.
    void writeNow();
    // Writes out what the store holds.
    void writeOut();

signals:
    void refused(const QString& folder, const QString& reason);

private:
    QSettings& m_store;
    std::function<void()> m_putChanges;
    QTimer m_timer;
    bool m_refusalReported = false;
};
