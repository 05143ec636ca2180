#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QWidget;

// Texts for display. Language texts arrive from the engine as UTF-8 and become QStrings here;
// file names stay byte strings until they are shown (QFile::decodeName).

// The key's language text; the key itself when the table has no such key.
QString LookupText(const char* key);
// The key's "_SHORT" form (tooltips), else its plain text; the key when missing.
QString LookupShortText(const char* key);
// The key's "_LONG" form (status-bar texts), else its plain text; the key when missing.
QString LookupLongText(const char* key);

// Replaces the window's title and the texts of its labels, buttons and group boxes, and those
// of every descendant, by their language texts; texts that are no key stay as they are.
void LocalizeWindow(QWidget* window);
// Replaces each item's text (a key) by its language text, keeping order and item data.
void LocalizeComboBox(QComboBox* combo);
// Appends the key's text with the item data; the new item's index.
int AddLocalizedComboItem(QComboBox* combo, const char* key, int data);
// Selects the first item carrying the data, item 0 when none does; the selected index.
int SelectComboItemByData(QComboBox* combo, int data);
// The data of the selected item; -1 when nothing is selected.
int GetComboSelectionData(const QComboBox* combo);

// A menu text as a window title: no mnemonic marks ("&Open", "Open (&O)"), no trailing
// ellipsis or colon; "&&" stays one ampersand.
QString PlainTitle(const QString& text);

// UTF-8 text from the engine for display.
QString Utf8ToAnsi(const char* utf8);

// The pieces of text between separator characters: "a||b" gives a, "", b; "|a" gives "", a;
// "a|" gives only a; an empty text no piece.
std::vector<std::string> SplitText(const std::string& text, const char* separators);

// 1234567 as "1,234,567" (UNITS_SEP), with " bytes" (UNITS_BYTES) when withUnit is set.
QString FormatByteCount(uint64_t count, bool withUnit);
// Seconds as "m:ss.hh" or "h:mm:ss.hh" (UNITS_TIMESEP, UNITS_DECSEP), or worded as
// "1 hr 2 min 5 sec"; rounded to the printed precision first, so 59.999 reads 1:00.00.
QString FormatTimeText(double seconds, bool wholeSeconds, bool words);
// Reads a clock time ("1:15.25", "-1:30", "90", ":30"); each piece takes an optional sign,
// digits and one decimal point, and reads 0 when it holds no number.
double ParseTimeText(const QString& text);
