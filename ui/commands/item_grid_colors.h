#pragma once

#include <QColor>
#include <array>

// The 40 colours of the colour grids, 0x00RRGGBB, row by row (8 columns).
const std::array<int, 40>& ItemGridColors();
QColor ColorFromRgbValue(int rgb);
int RgbValueFromColor(const QColor& color);
