#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>

// The visual styles' colour settings are texts among the program's resources, in the skin
// settings form: UTF-16 lines, sections such as "[Globals]", colour lines "Name = r g b".

// The resource that holds a settings file: every "." and "\" becomes "_" ("NormalBlue.ini" is
// NormalBlue_ini, "Office\Blue.ini" Office_Blue_ini); resource names match without regard to
// case.
QString SkinResourceName(const QString& settingsFile);

class TextFileSkinReader {
public:
    // Finds the settings text among the resources under `resourcePath` (":/skins"); false when
    // there is none or it cannot be read.
    bool open(const QString& resourcePath, const QString& settingsFile);
    // The text, without its byte-order mark, an odd last byte dropped.
    QString text() const;
    const QString& resourcePath() const { return m_resourcePath; }
    const QString& settingsFile() const { return m_settingsFile; }

private:
    QString m_resourcePath;
    QString m_settingsFile;
    QByteArray m_data;
};

// The colour lines of one section; lines that do not hold three numbers 0..255 are skipped.
QHash<QString, QColor> SkinSectionColors(const QString& text, const QString& section);
// The colours of a section of a settings file of the program's resources (empty when missing).
QHash<QString, QColor> ResourceSkinColors(const QString& settingsFile, const QString& section);
