#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The recent-layout list: section "MRU", entries "1".."4", newest first.
class RecentFileList {
public:
    static constexpr int Size = 4;
    static constexpr int DisplayChars = 30;

    void read(QSettings& settings);
    void write(QSettings& settings) const;

    // Puts the path first, dropping an older entry for the same file and the oldest beyond 4.
    void add(const QString& path);
    void remove(int index);
    void clear();
    const QStringList& entries() const { return m_entries; }
    // The entry's menu text, shortened in the middle to at most 30 characters.
    QString displayName(int index) const;
    // "&1 name": the entry's number is its mnemonic, and an ampersand of the name shows as one.
    QString menuText(int index) const;

private:
    QStringList m_entries;
};
