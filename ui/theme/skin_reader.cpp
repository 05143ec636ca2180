/*
 * Reads the skin settings texts stored among the resources and pulls the colour lines out of one
 * section. open maps the settings file name to a resource name, finds that entry in the folder,
 * and keeps its bytes as UTF-16 without the byte-order mark; text turns those bytes into a string;
 * SkinSectionColors parses one section of that string; ResourceSkinColors chains all three for the
 * :/skins folder.
 */
#include "ui/theme/skin_reader.h"

#include <QDir>
#include <QStringList>

#include "ui/services/reading_file.h"

QString SkinResourceName(const QString& settingsFile) {
    QString name = settingsFile;
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name;
}

bool TextFileSkinReader::open(const QString& resourcePath, const QString& settingsFile) {
    m_resourcePath = resourcePath;
    m_settingsFile = settingsFile;
    m_data.clear();
    const QString wanted = SkinResourceName(settingsFile);
    const QDir folder(resourcePath);
    for (const QString& entry : folder.entryList(QDir::Files)) {
        // Names are compared without regard to case, and the first matching entry wins.
        if (entry.compare(wanted, Qt::CaseInsensitive) != 0) continue;
        // Listed among the resources: an empty answer is an empty text.
        QByteArray data = ReadResource(folder.filePath(entry));
        // An odd byte count would leave half a UTF-16 unit, so the last byte is cut: 7 bytes
        // become 6.
        data.truncate(data.size() & ~qsizetype(1));
        // FF FE at the start is the little-endian byte-order mark; it is removed so the text does
        // not begin with U+FEFF.
        if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFF &&
            static_cast<unsigned char>(data[1]) == 0xFE)
            data.remove(0, 2);
        m_data = data;
        return true;
    }
    return false;
}

QString TextFileSkinReader::text() const {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(m_data.constData()),
                              m_data.size() / 2);
}

QHash<QString, QColor> SkinSectionColors(const QString& text, const QString& section) {
    QHash<QString, QColor> colors;
    bool inside = false;
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        // Every bracketed line switches sections, so lines under another header are ignored until
        // the wanted one returns; the header match ignores case, so "globals" finds [Globals].
        if (line.startsWith(QLatin1Char('['))) {
            inside = line.compare(header, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // equals <= 0 skips lines with no '=' at all, such as comments, and lines whose name
        // before the '=' is empty.
        if (!inside || equals <= 0) continue;
        const QStringList parts =
            line.mid(equals + 1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 3) continue;
        int rgb[3] = {};
        bool valid = true;
        for (int i = 0; i < 3 && valid; ++i) {
            rgb[i] = parts[i].toInt(&valid);
            valid = valid && rgb[i] >= 0 && rgb[i] <= 255;
        }
        if (valid) colors.insert(line.left(equals).trimmed(), QColor(rgb[0], rgb[1], rgb[2]));
    }
    return colors;
}

QHash<QString, QColor> ResourceSkinColors(const QString& settingsFile, const QString& section) {
    TextFileSkinReader reader;
    if (!reader.open(QStringLiteral(":/skins"), settingsFile)) return {};
    return SkinSectionColors(reader.text(), section);
}
