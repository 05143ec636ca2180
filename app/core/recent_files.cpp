/*
 * Keeps the recent-layout list as the system's path bytes and stores it in the settings group
 * "MRU" under the keys "1" to "4". read() and write() move the whole list between memory and
 * settings, while add(), remove() and clear() change only the list in memory, so a change lasts
 * only once write() runs.
 */
#include "app/core/recent_files.h"

#include <QFile>
#include <QSettings>
#include <QVariant>

#include "ui/services/undecodable_name.h"
#include "ui/text/shown_file_name.h"

namespace {

// An entry as the settings hold it: text, as every earlier version wrote it, or bytes.
QByteArray EntryPath(const QVariant& value) {
    // A key that is not set gives an empty path here, which read() treats as the end of the list.
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
    return QFile::encodeName(value.toString());
}

QVariant StoredEntry(const QByteArray& path) {
    if (IsTextName(path)) return QFile::decodeName(path);
    return path;
}

}  // namespace

void RecentFileList::read(QSettings& settings) {
    m_entries.clear();
    settings.beginGroup(QStringLiteral("MRU"));
    for (int i = 1; i <= Size; ++i) {
        const QByteArray entry = EntryPath(settings.value(QString::number(i)));
        // Reading stops at the first empty entry, so entries after a gap are never loaded.
        if (entry.isEmpty()) break;
        m_entries << entry;
    }
    settings.endGroup();
}

void RecentFileList::write(QSettings& settings) const {
    settings.beginGroup(QStringLiteral("MRU"));
    for (int i = 1; i <= Size; ++i) {
        if (i <= m_entries.size()) {
            settings.setValue(QString::number(i), StoredEntry(m_entries[i - 1]));
        } else {
            // Keys past the list's end are removed, so a shortened list leaves no older entries
            // for read() to bring back.
            settings.remove(QString::number(i));
        }
    }
    settings.endGroup();
}

void RecentFileList::add(const QByteArray& path) {
    if (path.isEmpty()) return;
    // Re-adding the third entry moves it to the front without adding a second copy, so the size
    // stays 3.
    m_entries.removeAll(path);
    m_entries.prepend(path);
    while (m_entries.size() > Size) m_entries.removeLast();
}

void RecentFileList::remove(int index) {
    if (index >= 0 && index < m_entries.size()) m_entries.removeAt(index);
}

void RecentFileList::clear() {
    m_entries.clear();
}

QString RecentFileList::displayName(int index) const {
    if (index < 0 || index >= m_entries.size()) return QString();
    return ShortVisibleName(m_entries[index], DisplayChars);
}

QString RecentFileList::menuText(int index) const {
    QString name = displayName(index);
    name.replace(QLatin1Char('&'), QLatin1String("&&"));
    // For example, index 0 with the name "a&b" gives "&1 a&&b".
    return QStringLiteral("&%1 %2").arg(index + 1).arg(name);
}
