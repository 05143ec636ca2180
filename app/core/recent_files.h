#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QSettings;

// The recent-layout list: section "MRU", entries "1".."4", newest first. Each entry is a path as
// the system names it, so that a layout in a folder whose name is not UTF-8 opens from the list
// as it did from the command line. A name that reads as text is stored as text, as it always
// was; any other in the settings' byte form.
class RecentFileList {
public:
    static constexpr int Size = 4;
    static constexpr int DisplayChars = 30;

    void read(QSettings& settings);
    void write(QSettings& settings) const;

    // Puts the path first, dropping an older entry for the same file and the oldest beyond 4.
    void add(const QByteArray& path);
    void remove(int index);
    void clear();
    const QList<QByteArray>& entries() const { return m_entries; }
    // The entry's menu text, shortened in the middle to at most 30 characters.
    QString displayName(int index) const;
    // "&1 name": the entry's number is its mnemonic, and an ampersand of the name shows as one.
    QString menuText(int index) const;

private:
    QList<QByteArray> m_entries;
};
