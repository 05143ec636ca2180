#pragma once

#include <QByteArray>
#include <QString>
#include <string>

struct PlannedFile;

// The one way the program shows a name, and anything else read from a file, a layout, the system
// or the network: every message, label, list and title takes it from here, and shows it as plain
// text (never as markup).

// A name as given is shortened to at most this many characters; the real file never is.
constexpr qsizetype MaxShownFileNameLength = 260;
// A mark that sets no character's look, only the direction of the text around it: what a shown
// name holds of it keeps its folders drawn in their order (a name's own shows as an escape), so
// that a copy of the shown text may drop every one.
constexpr QChar LeftToRightMark(0x200E);

// Text from outside the program as it is shown: every control character (a newline as "\n", a
// tab as "\t", escape as "\x1b"), every line or paragraph separator and every invisible format
// character, the marks, embeddings, overrides and isolates that set the direction of the text
// around them included, every other character that draws nothing (invisible_characters.h: the
// fillers, the tags, the code points set aside for more of them), and the accents piled on one
// character past the fourth, as a visible escape ("\u202e"), so that nothing in it can break,
// hide, cover or reorder the rest of the text, nor make one name look like another; a backslash
// as "\\", so that no text shows as another's escape. A joiner (or the Mongolian vowel
// separator) stays as it is only where it changes how the letters of a script that uses it are
// drawn or joins two parts of an emoji (joiners.h), the tags after a black flag only where a
// cancel tag ends them (a region's flag), and a variation selector only right after a character
// whose look it picks (variation_sequences.h).
QString VisibleText(const QString& text);
// A name's bytes as text: its UTF-8 characters as they are, any other byte as "\xNN", made
// visible as above; where it holds right-to-left letters, with marks that keep its folders drawn
// in their order.
QString VisibleName(const QByteArray& name);
// The same, where it is longer than `length` characters, as its start and its larger end around
// an ellipsis, cut between characters and escapes, never inside one (a short list's entry).
QString ShortVisibleName(const QByteArray& name, qsizetype length);

// A picture window caption: the words before the first " - " are UTF-8 language text, the file
// name after it keeps its bytes, made visible as above.
QString PictureTitleToAnsi(const std::string& title);

// The file a plan's walk led to, as every question and message names it: the folder it is really
// in and its name, whole, and, where the name as given differs (".", "..", repeated slashes, a
// link anywhere on the way), that name beside it, the only part ever shortened.
QString ShownPlannedFile(const PlannedFile& plan);
// The same from its parts: the file a walk led to (whole, from the root), the name as given, and
// whether the walk followed a link.
QString ShownRealFile(const QByteArray& real, const QByteArray& given, bool throughLink);
// A file that no walk looked at (one read, or named by a failure) the same way: without its "."
// pieces and repeated slashes, which lead nowhere else, and, where it climbs with "..", from the
// folder the system reaches there, with the name as given beside it. A name longer than the
// system takes (PATH_MAX) names no file, and keeps its start and end around an ellipsis.
QString ShownFileName(const QByteArray& path);
// A name a window gave as text.
QString ShownFileName(const QString& path);

// Shown text as a window title: Qt hides "[*]" in a title (where a window marks unsaved
// changes).
QString WindowTitleText(const QString& shown);
// Shown text as a tooltip: Qt takes a tooltip that looks like markup for markup.
QString ToolTipText(const QString& shown);
