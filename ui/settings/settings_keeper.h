#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QSettings;

// Keeps the settings file current while the program runs, so that a program that is killed keeps
// what changed: a short while after each thing the user does, and whenever asked, `putChanges`
// puts the values that changed into the store and the store is written out. The first time the
// store cannot be written, `refused` names its folder and the system's reason; later failures
// stay quiet, and every later change is tried again.
class SettingsKeeper : public QObject {
    Q_OBJECT

public:
    static constexpr int SaveDelayMs = 500;

    SettingsKeeper(QSettings& store, std::function<void()> putChanges, QObject* parent = nullptr);
    ~SettingsKeeper() override;

    // Saves SaveDelayMs from now; calls in between save once.
    void saveSoon();
    // Puts the changes into the store and writes it out now.
    void saveNow();
    // Writes out what the store holds.
    void writeOut();

signals:
    void refused(const QString& folder, const QString& reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSettings& m_store;
    std::function<void()> m_putChanges;
    QTimer m_timer;
    bool m_refusalReported = false;
};
