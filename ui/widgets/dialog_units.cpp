/*
 * Converts dialog units to pixels from two bases measured once from a font: x scales by baseX/4
 * and y by baseY/8, rounding to the nearest pixel. rect and size convert each coordinate on its
 * own.
 */
#include "ui/widgets/dialog_units.h"

#include <QApplication>
#include <QFontMetrics>

namespace {

// Multiplies in 64 bits, then divides, rounding halves away from zero: 5*6/4 is 7.5 and gives 8,
// and -5*6/4 gives -8.
int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

QFont DialogFont() {
    return QApplication::font();
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // An alphabet 312 pixels wide gives an average of 12 and a base of (12+1)/2 = 6; both bases
    // are at least 1.
    m_baseX = std::max(1, (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2);
    m_baseY = std::max(1, metrics.height());
}

DialogUnits DialogUnits::forDialogs() {
    return DialogUnits(DialogFont());
}

int DialogUnits::x(int units) const {
    return MulDiv(units, m_baseX, 4);
}

int DialogUnits::y(int units) const {
    return MulDiv(units, m_baseY, 8);
}

QRect DialogUnits::rect(int left, int top, int width, int height) const {
    return QRect(x(left), y(top), x(width), y(height));
}

QSize DialogUnits::size(int width, int height) const {
    return QSize(x(width), y(height));
}
