/*
 * Line edits holding a clamped integer position, with arrow buttons laid over their right edge.
 * Typing moves the position silently through positionFromText. The arrows and Up/Down go through
 * step, which rewrites the text and emits spun. Enter and focus loss go through commit, which
 * emits committed. DecimalSpinEdit swaps the three virtual hooks so the same position counts
 * hundredths.
 */
#include "ui/widgets/spin_edit.h"

#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <cmath>
#include <limits>

#include "ui/text/text_helpers.h"

namespace {

constexpr int PositionMin = -32768;
constexpr int PositionMax = 32767;

// An optional leading '-' and the digits after it; 0 when there are none.
long long ReadIntegerPrefix(const QString& text) {
    qsizetype i = 0;
    const bool negative = i < text.size() && text[i] == QLatin1Char('-');
    if (negative) ++i;
    long long value = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        // Only ASCII digits count, and the 2^40 cap stops overflow before clamp runs: "-12ab"
        // gives -12, while "ab" or "-" give 0.
        value = std::min<long long>(value * 10 + (text[i].unicode() - '0'), 1LL << 40);
    }
    return negative ? -value : value;
}

bool IsEditingControl(const QKeyEvent* event) {
    return event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste) ||
           event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo) ||
           event->matches(QKeySequence::SelectAll);
}

}  // namespace

// "-1.25x" reads 1, then the point sets scale 0.1, adds 0.2 and 0.05, stops at 'x' and returns
// -1.25. A second point ends the read, and text with no digit at all gives 0.
double ReadDecimalPrefix(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    double value = 0.0;
    double scale = 0.0;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.') && scale == 0.0) {
            scale = 0.1;
        } else if (c.unicode() >= '0' && c.unicode() <= '9') {
            digits = true;
            if (scale == 0.0) {
                value = std::min(value * 10 + (c.unicode() - '0'), 1e12);
            } else {
                value += (c.unicode() - '0') * scale;
                scale /= 10;
            }
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    return negative ? -value : value;
}

SpinEdit::SpinEdit(QWidget* parent) : QLineEdit(parent) {
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        // The buttons never take focus, so clicking them does not commit the edit through focus
        // loss.
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::ArrowCursor);
        button->setAutoRaise(true);
    }
    m_up->setObjectName(QStringLiteral("SpinUp"));
    m_down->setObjectName(QStringLiteral("SpinDown"));
    connect(m_up, &QToolButton::clicked, this, [this] { step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    // textEdited fires only for user edits, not for setText, so the text rewrites elsewhere do not
    // loop back here.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { setPosition(positionFromText(text)); });
    setText(QStringLiteral("0"));
    placeButtons();
}

// The bounds may come in either order; the position stays between the smaller and the larger.
int SpinEdit::clamp(long long value) const {
    const long long low = std::min(m_lower, m_upper);
    const long long high = std::max(m_lower, m_upper);
    return int(std::clamp(value, low, high));
}

void SpinEdit::setRange(int lower, int upper, int maxChars) {
    m_lower = std::clamp(lower, PositionMin, PositionMax);
    m_upper = std::clamp(upper, PositionMin, PositionMax);
    if (maxChars > 0) setMaxLength(maxChars);
    // Only the position is re-clamped here; the text is rewritten at the next setValue, step or
    // commit.
    m_position = clamp(m_position);
}

void SpinEdit::setValue(int value) {
    setPosition(value);
    setText(textFromPosition(m_position));
}

bool SpinEdit::acceptsCharacter(QChar c) const {
    return (c.unicode() >= '0' && c.unicode() <= '9') || c == QLatin1Char('-');
}

int SpinEdit::positionFromText(const QString& text) const {
    return clamp(ReadIntegerPrefix(text));
}

QString SpinEdit::textFromPosition(int position) const {
    return QString::number(position);
}

void SpinEdit::step(int delta) {
    // The up arrow moves toward the upper bound, whichever way the range runs.
    const int direction = m_upper >= m_lower ? 1 : -1;
    // With lower 10 and upper 0 the direction is -1, so the up arrow takes position 5 to 4; spun
    // still reports SpinLineUp, because the code follows delta.
    setPosition(m_position + delta * direction);
    setText(textFromPosition(m_position));
    setFocus(Qt::OtherFocusReason);
    emit spun(delta > 0 ? SpinLineUp : SpinLineDown, m_position);
}

void SpinEdit::commit() {
    // Example: with range 5..100, the text "abc" reads as 0, clamps to 5 and becomes "5".
    // committed is emitted even when nothing changed.
    setPosition(positionFromText(text()));
    setText(textFromPosition(m_position));
    emit committed(m_position);
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            step(+1);
            return;
        case Qt::Key_Down:
            step(-1);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter commits the field and stays here: the dialog does not close from it.
            commit();
            event->accept();
            return;
        default:
            break;
    }
    const QString typed = event->text();
    const bool printable = !typed.isEmpty() && typed[0].isPrint();
    // A printable key is dropped if any of its characters is refused. Pasted text is not filtered
    // here, and only its leading number is read.
    if (printable && !IsEditingControl(event)) {
        for (QChar c : typed) {
            if (!acceptsCharacter(c)) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
    commit();
    QLineEdit::focusOutEvent(event);
}

void SpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeButtons();
}

void SpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        m_up->setEnabled(isEnabled());
        m_down->setEnabled(isEnabled());
    }
}

void SpinEdit::placeButtons() {
    // Each button is the style's scroll-bar width, but no wider than half the edit (at least 8).
    // The down button takes the odd pixel, so height 21 gives 10 and 11. The right text margin
    // keeps text out from under the buttons.
    const int width = std::min(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this),
                               std::max(8, this->width() / 2));
    const int half = height() / 2;
    m_up->setGeometry(this->width() - width, 0, width, half);
    m_down->setGeometry(this->width() - width, half, width, height() - half);
    setTextMargins(0, 0, width, 0);
}

DecimalSpinEdit::DecimalSpinEdit(QWidget* parent) : SpinEdit(parent) {
    // The base constructor wrote "0" through SpinEdit's own textFromPosition, because a virtual
    // call in a base constructor does not reach this override; rewriting gives 0, the separator
    // and two zeros.
    setText(textFromPosition(position()));
}

void DecimalSpinEdit::setRange(double lower, double upper, int maxChars) {
    // Digits past hundredths are truncated toward zero, so 1.999 becomes 199; the base then clamps
    // to the 16-bit bounds.
    SpinEdit::setRange(int(std::trunc(lower * 100)), int(std::trunc(upper * 100)), maxChars);
}

void DecimalSpinEdit::setValue(double value) {
    // Adding 0.5 before truncating rounds a positive value to the nearest hundredth: 0.126 gives
    // 13.1, then 13. Infinity and NaN become 0.
    const double scaled = std::isfinite(value) ? value * 100 + 0.5 : 0.0;
    setPosition(int(std::clamp(std::trunc(scaled), double(PositionMin), double(PositionMax))));
    setText(textFromPosition(position()));
}

bool DecimalSpinEdit::acceptsCharacter(QChar c) const {
    const QString decimal = LookupText("UNITS_DECSEP");
    return SpinEdit::acceptsCharacter(c) || (!decimal.isEmpty() && c == decimal[0]);
}

int DecimalSpinEdit::positionFromText(const QString& text) const {
    QString plain = text;
    const QString decimal = LookupText("UNITS_DECSEP");
    // With "," as separator, "1,25" becomes "1.25", scales to 125.5 and truncates to 125. The ±1e9
    // bound keeps the cast to long long in range before clamp.
    if (!decimal.isEmpty()) plain.replace(decimal, QStringLiteral("."));
    const double scaled = ReadDecimalPrefix(plain) * 100 + 0.5;
    return clamp(static_cast<long long>(std::clamp(std::trunc(scaled), -1e9, 1e9)));
}

QString DecimalSpinEdit::textFromPosition(int position) const {
    // The sign is written separately because magnitude/100 loses it: -5 gives "-0", the separator
    // and "05", and 150 gives "1", the separator and "50".
    const int magnitude = std::abs(position);
    return (position < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) +
           LookupText("UNITS_DECSEP") +
           QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
}
