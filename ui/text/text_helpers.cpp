/*
 * Turns engine language keys into display text, and formats and parses the numbers and times the
 * UI shows. Lookup fetches a key's text through one of three engine copy methods and falls back to
 * the key itself. Every localizing helper, combo-box helper and unit label (separators, unit
 * names) goes through LookupText, so a missing key shows as itself. Times pass through SplitTime,
 * which rounds to the printed precision before splitting so that carries reach the minutes and
 * hours. FormatTimeText and ParseTimeText both read UNITS_TIMESEP and UNITS_DECSEP, so parsing
 * expects the separators the formatter prints.
 */
#include "ui/text/text_helpers.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <charconv>
#include <cmath>

#include "engine/text/text_utils.h"
#include "ui/bridge/engine_facade.h"

namespace {

using CopyFn = int (EngineApi::*)(const char*, char*, int*);

// copy is the EngineApi member chosen by the public Lookup* wrappers. A null key gives an empty
// string without asking the engine, and a failed query gives the key itself, read as UTF-8.
QString Lookup(CopyFn copy, const char* key) {
    if (key == nullptr) return QString();
    EngineApi& engine = TheEngine();
    std::string text;
    if (!QueryEngineText([&](char* buffer, int* size) { return (engine.*copy)(key, buffer, size); },
                         &text)) {
        return QString::fromUtf8(key);
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString UnitText(const char* key) {
    return LookupText(key);
}

// A window's title is handled in addition to the widget's own text. Only the first matching kind
// is touched, checked as label, then button, then group box. Empty texts are skipped, so no lookup
// is made for them.
void LocalizeOne(QWidget* widget) {
    if (widget->isWindow() && !widget->windowTitle().isEmpty())
        widget->setWindowTitle(LookupText(widget->windowTitle().toUtf8().constData()));
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (!label->text().isEmpty())
            label->setText(LookupText(label->text().toUtf8().constData()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (!button->text().isEmpty())
            button->setText(LookupText(button->text().toUtf8().constData()));
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (!group->title().isEmpty())
            group->setTitle(LookupText(group->title().toUtf8().constData()));
    }
}

// Seconds split after rounding to `decimals` places, so the carry reaches the minutes.
struct TimeParts {
    long long hours = 0;
    long long minutes = 0;    // 0..59
    long long wholeSecs = 0;  // 0..59
    long long fraction = 0;   // in units of 10^-decimals
};

// Works in integer units of 10^-decimals so rounding happens once: 59.999 at 2 decimals gives
// llround(5999.9) = 6000 units, and 6000 / 6000 = 1 minute with 0 left over, hence 1:00.00 rather
// than 0:59.100.
TimeParts SplitTime(double seconds, int decimals) {
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // Beyond a few hundred million hours the text means nothing; the cap keeps llround defined.
    const double capped = std::min(seconds, 1e12);
    const long long units = std::llround(capped * static_cast<double>(scale));
    TimeParts parts;
    const long long totalMinutes = units / (60 * scale);
    const long long secondUnits = units % (60 * scale);
    parts.hours = totalMinutes / 60;
    parts.minutes = totalMinutes % 60;
    parts.wholeSecs = secondUnits / scale;
    parts.fraction = secondUnits % scale;
    return parts;
}

QString Padded(long long value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

QString SecondsText(const TimeParts& parts, int decimals, int width) {
    QString text = Padded(parts.wholeSecs, width);
    // The fraction is padded to decimals digits, so 5 hundredths prints as 05, not 5.
    if (decimals > 0) text += UnitText("UNITS_DECSEP") + Padded(parts.fraction, decimals);
    return text;
}

std::string ReplaceAll(const std::string& text, const std::string& from, const char* to) {
    // An empty pattern would match at every position without advancing, so the text is returned
    // unchanged.
    if (from.empty()) return text;
    std::string result;
    size_t start = 0;
    // Copies the text before each match and then the replacement, in turn; "1,5" with from "," and
    // to "." gives "1.5".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        result.append(text, start, at - start);
        result.append(to);
        start = at + from.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

// The longest prefix of optional sign, digits and one decimal point; 0 without a digit.
double ReadNumberPrefix(const std::string& piece) {
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t')) ++i;
    bool negative = false;
    // The sign is consumed before start, so it is applied after conversion and never reaches
    // from_chars.
    if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) negative = piece[i++] == '-';
    const size_t start = i;
    bool digits = false;
    while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') digits = (++i, true);
    if (i < piece.size() && piece[i] == '.') {
        ++i;
        while (i < piece.size() && piece[i] >= '0' && piece[i] <= '9') digits = (++i, true);
    }
    if (!digits) return 0.0;
    std::string number = piece.substr(start, i - start);
    // Normalizes the bare-point forms: "-.5" becomes "0.5" and then -0.5, and "7." becomes "7".
    if (number.front() == '.') number.insert(number.begin(), '0');
    if (number.back() == '.') number.pop_back();
    double value = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    return negative ? -value : value;
}

}  // namespace

QString LookupText(const char* key) {
    return Lookup(&EngineApi::CopyLanguageText, key);
}

QString LookupShortText(const char* key) {
    return Lookup(&EngineApi::CopyShortLanguageText, key);
}

QString LookupLongText(const char* key) {
    return Lookup(&EngineApi::CopyLongLanguageText, key);
}

void LocalizeWindow(QWidget* window) {
    if (window == nullptr) return;
    LocalizeOne(window);
    // Recurses depth first through the QWidget children only, so nested child windows are
    // localized too.
    for (QObject* child : window->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) LocalizeWindow(widget);
    }
}

void LocalizeComboBox(QComboBox* combo) {
    for (int i = 0; i < combo->count(); ++i) {
        // A text that is no key comes back unchanged, and setItemText leaves the item's data
        // alone.
        combo->setItemText(i, LookupText(combo->itemText(i).toUtf8().constData()));
    }
}

int AddLocalizedComboItem(QComboBox* combo, const char* key, int data) {
    combo->addItem(LookupText(key), data);
    return combo->count() - 1;
}

int SelectComboItemByData(QComboBox* combo, int data) {
    int index = combo->findData(data);
    // With an empty combo the index is -1, and that -1 is returned.
    if (index < 0) index = 0;
    combo->setCurrentIndex(combo->count() > 0 ? index : -1);
    return combo->currentIndex();
}

int GetComboSelectionData(const QComboBox* combo) {
    if (combo->currentIndex() < 0) return -1;
    bool ok = false;
    const int value = combo->currentData().toInt(&ok);
    // Data that does not convert to int also gives -1, which cannot be told apart from stored data
    // of -1.
    return ok ? value : -1;
}

QString PlainTitle(const QString& text) {
    QString title;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('&')) {
            title += c;
            continue;
        }
        // "&&" keeps one ampersand and skips the second, so the second is not read as a mark.
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            title += c;
            ++i;
            continue;
        }
        // Languages without the letter in the word put it in brackets after the word.
        if (i > 0 && text[i - 1] == QLatin1Char('(') && i + 2 < text.size() &&
            text[i + 2] == QLatin1Char(')')) {
            // Removes the '(' already appended and skips the letter and the ')': "Open (&O)"
            // becomes "Open ".
            title.chop(1);
            i += 2;
        }
    }
    title = title.trimmed();
    // Each tail is removed at most once, in this order, so "Name:..." loses both tails but
    // "Name...:" keeps its ellipsis.
    for (const QString& tail :
         {QStringLiteral("..."), QStringLiteral("\u2026"), QStringLiteral(":")}) {
        if (title.endsWith(tail)) {
            title.chop(tail.size());
            title = title.trimmed();
        }
    }
    return title;
}

QString Utf8ToAnsi(const char* utf8) {
    return utf8 != nullptr ? QString::fromUtf8(utf8) : QString();
}

std::vector<std::string> SplitText(const std::string& text, const char* separators) {
    std::vector<std::string> pieces;
    SplitString(text, separators, &pieces);
    return pieces;
}

QString FormatByteCount(uint64_t count, bool withUnit) {
    QString result;
    uint64_t n = count;
    // A do-while, so 0 still prints "0". Groups are built from the low end: 1234567 gives
    // sep+"567", then sep+"234", then "1". Inner groups are zero-padded, so 1000 reads 1,000.
    do {
        if (n < 1000) {
            result.prepend(QString::number(n));
        } else {
            result.prepend(UnitText("UNITS_SEP") + Padded(n % 1000, 3));
        }
        n /= 1000;
    } while (n != 0);
    if (withUnit) result += QLatin1Char(' ') + UnitText("UNITS_BYTES");
    return result;
}

QString FormatTimeText(double seconds, bool wholeSeconds, bool words) {
    // NaN and the infinities print as a zero time.
    if (!std::isfinite(seconds)) seconds = 0.0;
    const bool negative = seconds < 0;
    const double t = negative ? -seconds : seconds;
    QString text;
    bool nonZero = false;
    if (words) {
        int decimals = wholeSeconds ? 0 : 1;
        TimeParts parts = SplitTime(t, decimals);
        // Tenths are shown only for times under a minute. The re-split at 0 decimals rounds again,
        // so 65.4 gives 1 min 5 sec.
        if (decimals > 0 && (parts.hours >= 1 || parts.minutes >= 1)) {
            decimals = 0;
            parts = SplitTime(t, decimals);
        }
        QStringList pieces;
        if (parts.hours >= 1)
            pieces << QString::number(parts.hours) + QLatin1Char(' ') + UnitText("UNITS_HOUR");
        if (parts.minutes >= 1)
            pieces << QString::number(parts.minutes) + QLatin1Char(' ') + UnitText("UNITS_MINUTE");
        pieces << SecondsText(parts, decimals, 1) + QLatin1Char(' ') + UnitText("UNITS_SECOND");
        text = pieces.join(QLatin1Char(' '));
        nonZero = parts.hours || parts.minutes || parts.wholeSecs || parts.fraction;
    } else {
        const int decimals = wholeSeconds ? 0 : 2;
        const TimeParts parts = SplitTime(t, decimals);
        const QString sep = UnitText("UNITS_TIMESEP");
        if (parts.hours < 1) {
            // Minutes are unpadded under an hour. Above it, 3725.5 gives 372550 units, 62 minutes
            // and 550 units left over, hence "1:02:05.50".
            text = QString::number(parts.minutes) + sep + SecondsText(parts, decimals, 2);
        } else {
            text = QString::number(parts.hours) + sep + Padded(parts.minutes, 2) + sep +
                   SecondsText(parts, decimals, 2);
        }
        nonZero = parts.hours || parts.minutes || parts.wholeSecs || parts.fraction;
    }
    // The minus is added only when the rounded magnitude is nonzero, so -0.001 prints as 0:00.00,
    // not -0:00.00.
    return negative && nonZero ? QLatin1Char('-') + text : text;
}

double ParseTimeText(const QString& input) {
    std::string text = input.toUtf8().toStdString();
    if (text.empty()) return 0.0;
    // Only a leading '-' on the whole text negates the total. A sign inside a piece applies to
    // that piece alone, so "1:-30" reads 60 - 30 = 30.
    const bool negative = text.front() == '-';
    if (negative) text.erase(text.begin());
    const std::string timeSep = UnitText("UNITS_TIMESEP").toUtf8().toStdString();
    const std::string decSep = UnitText("UNITS_DECSEP").toUtf8().toStdString();
    double value = 0.0;
    // Each piece moves the running total one base-60 place: "1:15.25" gives 1, then 1 * 60 + 15.25
    // = 75.25. The decimal separator is rewritten to '.' first, because ReadNumberPrefix only
    // reads a point.
    for (const std::string& piece : SplitText(text, timeSep.c_str())) {
        value *= 60.0;
        value += ReadNumberPrefix(ReplaceAll(piece, decSep, "."));
    }
    return negative ? -value : value;
}
