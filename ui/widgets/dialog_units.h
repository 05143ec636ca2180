#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Least sizes of the dialogs' fields, lists and pictures are given in dialog units: a horizontal
// unit is a quarter of the dialog font's average character width, a vertical unit an eighth of
// its height. One converter serves every dialog, so those sizes scale with the font.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // The converter for the font the program's dialogs use.
    static DialogUnits forDialogs();

    int x(int units) const;
    int y(int units) const;
    QRect rect(int x, int y, int width, int height) const;
    QSize size(int width, int height) const;

    int baseWidth() const { return m_baseX; }
    int baseHeight() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};

// The font the dialogs are laid out in (the application's font).
QFont DialogFont();
