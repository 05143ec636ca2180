/*
 * Saves the settings store a short while after the user acts anywhere in the application. An
 * application-wide event filter restarts a single-shot timer on each mouse release, key release or
 * drop. When the timer fires, saveNow has the caller put changed values into the store, then
 * writeOut syncs it and reports only the first access error.
 */
#include "ui/settings/settings_keeper.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QSettings>
#include <cerrno>

#include "ui/services/folder_refusal.h"
#include "ui/text/shown_file_name.h"

SettingsKeeper::SettingsKeeper(QSettings& store, std::function<void()> putChanges, QObject* parent)
    : QObject(parent), m_store(store), m_putChanges(std::move(putChanges)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(SaveDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &SettingsKeeper::saveNow);
    // The filter watches every object's events, so a QCoreApplication must exist before a keeper
    // is made.
    QCoreApplication::instance()->installEventFilter(this);
}

SettingsKeeper::~SettingsKeeper() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void SettingsKeeper::saveSoon() {
    m_timer.start();
}

void SettingsKeeper::saveNow() {
    m_timer.stop();
    m_putChanges();
    writeOut();
}

void SettingsKeeper::writeOut() {
    m_store.sync();
    // Once a refusal is reported, later failures return here quietly, though each save still tries
    // the sync again.
    if (m_store.status() != QSettings::AccessError || m_refusalReported) return;
    m_refusalReported = true;
    const QString folder = QFileInfo(m_store.fileName()).absolutePath();
    QString reason = WhyFolderRefusesFiles(folder);
    // The folder takes files: the settings file itself refuses them.
    if (reason.isEmpty()) reason = qt_error_string(EACCES);
    emit refused(ShownFileName(folder), reason);
}

bool SettingsKeeper::eventFilter(QObject* watched, QEvent* event) {
    // Settings change only through what the user does: a click, a key, a drop.
    switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::Drop:
            saveSoon();
            break;
        default:
            break;
    }
    // Passing the event on means the filter only watches and never swallows the user's input.
    return QObject::eventFilter(watched, event);
}
