/*
 * Writes the settings store once a burst of writeSoon calls has settled, through a single-shot
 * timer. writeNow has the caller put changed values into the store, and writeOut syncs it,
 * reporting only the first access error with its folder and reason.
 */
#include "ui/settings/settings_writer.h"

#include <QFileInfo>
#include <QSettings>
#include <cerrno>

#include "ui/services/folder_refusal.h"
#include "ui/text/shown_file_name.h"

SettingsWriter::SettingsWriter(QSettings& store, std::function<void()> putChanges, QObject* parent)
    : QObject(parent), m_store(store), m_putChanges(std::move(putChanges)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(WriteDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &SettingsWriter::writeNow);
}

void SettingsWriter::writeSoon() {
    // Restarting a running timer pushes the write back: calls at 0 and 300 ms write once, at 800
    // ms.
    m_timer.start();
}

void SettingsWriter::writeNow() {
    m_timer.stop();
    m_putChanges();
    writeOut();
}

void SettingsWriter::writeOut() {
    m_store.sync();
    if (m_store.status() != QSettings::AccessError || m_refusalReported) return;
    m_refusalReported = true;
    const QString folder = QFileInfo(m_store.fileName()).absolutePath();
    QString reason = WhyFolderRefusesFiles(folder);
    // The folder takes files: the settings file itself refuses them.
    if (reason.isEmpty()) reason = qt_error_string(EACCES);
    emit refused(ShownFileName(folder), reason);
}
