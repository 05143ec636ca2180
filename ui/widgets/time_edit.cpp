/*
 * Keeps a line edit's text in one clock form. Keystrokes that would add anything but digits, '-'
 * or the first character of the language's time or decimal separator are dropped. Enter or losing
 * focus parses the text, rewrites it through FormatTimeText and emits committed with the parsed
 * seconds.
 */
#include "ui/widgets/time_edit.h"

#include <QKeyEvent>

#include "ui/text/text_helpers.h"

TimeEdit::TimeEdit(QWidget* parent) : QLineEdit(parent) {}

double TimeEdit::seconds() const {
    return ParseTimeText(text());
}

void TimeEdit::setSeconds(double seconds) {
    setText(FormatTimeText(seconds, false, false));
}

void TimeEdit::normalize() {
    const double value = ParseTimeText(text());
    setText(FormatTimeText(value, false, false));
    emit committed(value);
}

// Accepting Return and Enter here stops them from reaching a dialog's default button.
void TimeEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        normalize();
        event->accept();
        return;
    }
    // Only printable text is checked, so Backspace, arrows and the copy, cut and paste shortcuts
    // pass unfiltered; one disallowed character drops the whole keystroke.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed[0].isPrint() && !event->matches(QKeySequence::Paste) &&
        !event->matches(QKeySequence::Copy) && !event->matches(QKeySequence::Cut)) {
        const QString timeSep = LookupText("UNITS_TIMESEP");
        const QString decSep = LookupText("UNITS_DECSEP");
        for (QChar c : typed) {
            const bool allowed = (c.unicode() >= '0' && c.unicode() <= '9') ||
                                 c == QLatin1Char('-') || (!timeSep.isEmpty() && c == timeSep[0]) ||
                                 (!decSep.isEmpty() && c == decSep[0]);
            if (!allowed) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

// normalize always emits, so committed fires on every focus loss, even when the text is unchanged.
void TimeEdit::focusOutEvent(QFocusEvent* event) {
    normalize();
    QLineEdit::focusOutEvent(event);
}
