#include "ui/text/shown_file_name.h"

#include <gtest/gtest.h>
#include <linux/limits.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "engine/placing/planned_file.h"
#include "ui/bridge/fake_engine_api.h"
#include "ui/text/text_helpers.h"

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// What a name holds is shown as written: markup and ampersands as they are, and whatever would
// break the line, hide the rest of it or reorder it as a visible escape; the joiners that
// scripts and emoji need, and every other letter, as they are.
TEST(VisibleText, EveryCharacterThatWouldActOnTheLineShowsAsAnEscape) {
    const struct {
        const char* name;
        QString text;
        QString shown;
    } cases[] = {
        {"markup", Text("<font color=red>&amp;<br>x.png"), Text("<font color=red>&amp;<br>x.png")},
        {"line breaks and tabs", Text("a\nb\r\tc"), Text("a\\nb\\r\\tc")},
        {"escape and delete", Text("\x1b[2J\x7f"), Text("\\x1b[2J\\x7f")},
        {"a control of the second page",
         Text("a\xc2\x85"
              "b"),
         Text("a\\u0085b")},
        {"override", Text("photo\xe2\x80\xaegpj.exe"), Text("photo\\u202egpj.exe")},
        {"isolates",
         Text("\xe2\x81\xa6"
              "a\xe2\x81\xa9"),
         Text("\\u2066a\\u2069")},
        {"marks", Text("\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c"), Text("\\u200e\\u200f\\u061c")},
        {"line and paragraph separators",
         Text("a\xe2\x80\xa8"
              "b\xe2\x80\xa9"),
         Text("a\\u2028b\\u2029")},
        {"invisible format characters",
         Text("a\xe2\x80\x8b\xef\xbb\xbf"
              "b"),
         Text("a\\u200b\\ufeffb")},
        {"a tag character", Text("a\xf3\xa0\x80\x81"), Text("a\\U000e0001")},
        {"joiners, emoji and other scripts",
         Text("\xd9\x85\xe2\x80\x8c\xd8\xa7 \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb "
              "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"),
         Text("\xd9\x85\xe2\x80\x8c\xd8\xa7 \xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb "
              "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d")},
        {"a lone surrogate", QString(QChar(0xD800)) + QLatin1Char('a'), Text("\\ud800a")},
        {"a pile of marks on one letter", Text("a") + QString(6, QChar(0x0301)) + Text("b"),
         Text("a") + QString(4, QChar(0x0301)) + Text("\\u0301\\u0301b")},
        {"a pile of marks parted by joiners",
         Text("a") + QString(3, QChar(0x0301)) + QChar(0x200D) + QString(2, QChar(0x0301)) +
             QChar(0x200C) + QChar(0x0301) + Text("b"),
         Text("a") + QString(3, QChar(0x0301)) + Text("\\u200d") + QChar(0x0301) +
             Text("\\u0301\\u200c\\u0301b")},
        {"the marks that scripts put on a letter",
         Text("e\xcc\x82\xcc\xa3 \xd7\xa9\xd6\xbc\xd7\x81\xd6\xb8\xd6\x91 "
              "1\xef\xb8\x8f\xe2\x83\xa3"),
         Text("e\xcc\x82\xcc\xa3 \xd7\xa9\xd6\xbc\xd7\x81\xd6\xb8\xd6\x91 "
              "1\xef\xb8\x8f\xe2\x83\xa3")},
        {"a backslash, which starts every escape", Text("a\\nb\\"), Text("a\\\\nb\\\\")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VisibleText(c.text), c.shown);
    }
}

// A character's UTF-8 bytes (QString::fromUcs4 would drop a byte order mark).
QByteArray Utf8(char32_t c) {
    if (!QChar::requiresSurrogates(c)) return QString(QChar(char16_t(c))).toUtf8();
    const QChar units[] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
    return QString(units, 2).toUtf8();
}

// A character that draws nothing would make a name look just like another, "/photos/cat.jpg":
// each shows as an escape, the unassigned ones Unicode sets aside for such characters, the
// fillers and a variation selector after a character it picks no look of included. The joiners,
// and a selector right after a character whose look it picks, show as they are.
TEST(VisibleName, EveryCharacterThatDrawsNothingShowsAsAnEscape) {
    const struct {
        QByteArray inside;
        const char* shown;
    } cases[] = {
        {Utf8(0x2065), "\\u2065"},
        {Utf8(0xFFF0), "\\ufff0"},
        {Utf8(0xFFF8), "\\ufff8"},
        {Utf8(0xE0000), "\\U000e0000"},
        {Utf8(0xE0080), "\\U000e0080"},
        {Utf8(0xE00FF), "\\U000e00ff"},
        {Utf8(0xE01F0), "\\U000e01f0"},
        {Utf8(0xE0FFF), "\\U000e0fff"},
        {Utf8(0x034F), "\\u034f"},
        {Utf8(0x115F), "\\u115f"},
        {Utf8(0x1160), "\\u1160"},
        {Utf8(0x3164), "\\u3164"},
        {Utf8(0xFFA0), "\\uffa0"},
        {Utf8(0x2800), "\\u2800"},
        {Utf8(0x00AD), "\\u00ad"},
        {Utf8(0x17B4), "\\u17b4"},
        {Utf8(0x17B5), "\\u17b5"},
        {Utf8(0x180E), "\\u180e"},
        {Utf8(0x2060), "\\u2060"},
        {Utf8(0x206F), "\\u206f"},
        {Utf8(0xFEFF), "\\ufeff"},
        {Utf8(0x1BCA3), "\\U0001bca3"},
        {Utf8(0x1D17A), "\\U0001d17a"},
        {Utf8(0xE007F), "\\U000e007f"},
        {Utf8(0xFE00), "\\ufe00"},
        {Utf8(0xFE0F), "\\ufe0f"},
        {Utf8(0xE0100), "\\U000e0100"},
        {Utf8(0xE01EF), "\\U000e01ef"},
        {Utf8(0x180B), "\\u180b"},
        {Utf8(0x180F), "\\u180f"},
        {Utf8(0x2764) + Utf8(0xFE0F) + Utf8(0xFE0F), "\xe2\x9d\xa4\xef\xb8\x8f\\ufe0f"},
        {Utf8(0x4E00) + Utf8(0xFE0F), "\xe4\xb8\x80\\ufe0f"},
        {"\xff" + Utf8(0xFE0F), "\\xff\\ufe0f"},
        {Utf8(0x200D), "\\u200d"},
        {Utf8(0x200C), "\\u200c"},
        {Utf8(0x200D) + Utf8(0x200C), "\\u200d\\u200c"},
        {Utf8(0x2764) + Utf8(0xFE0F), "\xe2\x9d\xa4\xef\xb8\x8f"},
        {"1" + Utf8(0xFE0F) + Utf8(0x20E3), "1\xef\xb8\x8f\xe2\x83\xa3"},
        {Utf8(0x2268) + Utf8(0xFE00), "\xe2\x89\xa8\xef\xb8\x80"},
        {Utf8(0x845B) + Utf8(0xE0100), "\xe8\x91\x9b\xf3\xa0\x84\x80"},
        {Utf8(0x1820) + Utf8(0x180B), "\xe1\xa0\xa0\xe1\xa0\x8b"},
    };
    for (const auto& c : cases) {
        const QByteArray name = "/photos/ca" + c.inside + "t.jpg";
        const QString shown = Text("/photos/ca") + Text(c.shown) + Text("t.jpg");
        EXPECT_EQ(VisibleName(name), shown) << name.toHex().toStdString();
        if (!name.contains('\xff')) {
            EXPECT_EQ(VisibleText(QString::fromUtf8(name)), shown);
        }
    }
}

// A joiner, or the Mongolian vowel separator, draws nothing but where it changes how the letters
// of a script that uses it are drawn, or joins parts of an emoji, and the tags after a black flag
// draw nothing but where a cancel tag ends them: elsewhere "names/ca\u200dt.tvl" would look just
// like "names/cat.tvl", and "names/\u0915\u200d\u0916.tvl" like "names/\u0915\u0916.tvl".
TEST(VisibleName, AJoinerShowsAsItIsOnlyWhereItJoins) {
    const struct {
        const char* name;
        QByteArray text;
        const char* shown;
    } cases[] = {
        {"between Latin letters", "ca" + Utf8(0x200D) + "t", "ca\\u200dt"},
        {"a non-joiner between Latin letters", "ca" + Utf8(0x200C) + "t", "ca\\u200ct"},
        {"at the start", Utf8(0x200D) + Utf8(0x0645), "\\u200d\xd9\x85"},
        {"at the end of an Arabic word", Utf8(0x0645) + Utf8(0x200D), "\xd9\x85\\u200d"},
        {"between Arabic and Latin", Utf8(0x0645) + Utf8(0x200C) + "a", "\xd9\x85\\u200ca"},
        {"between Devanagari and Bengali",
         Utf8(0x0915) + Utf8(0x094D) + Utf8(0x200D) + Utf8(0x0995),
         "\xe0\xa4\x95\xe0\xa5\x8d\\u200d\xe0\xa6\x95"},
        {"after an emoji, before a letter", Utf8(0x1F469) + Utf8(0x200D) + "a",
         "\xf0\x9f\x91\xa9\\u200da"},
        {"before a byte that is no UTF-8", Utf8(0x0645) + Utf8(0x200C) + "\xff",
         "\xd9\x85\\u200c\\xff"},
        {"two in a row", Utf8(0x0645) + Utf8(0x200C) + Utf8(0x200C) + Utf8(0x0627),
         "\xd9\x85\\u200c\\u200c\xd8\xa7"},
        {"Persian",
         Utf8(0x0645) + Utf8(0x06CC) + Utf8(0x200C) + Utf8(0x062E) + Utf8(0x0648) + Utf8(0x0627) +
             Utf8(0x0647) + Utf8(0x0645),
         "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x87\xd9\x85"},
        {"a non-joiner after a Persian letter that joins no letter after it",
         Utf8(0x062F) + Utf8(0x0627) + Utf8(0x200C) + Utf8(0x0646) + Utf8(0x0634),
         "\xd8\xaf\xd8\xa7\\u200c\xd9\x86\xd8\xb4"},
        {"a joiner between Arabic letters that join neither way",
         Utf8(0x062F) + Utf8(0x200D) + Utf8(0x0621), "\xd8\xaf\\u200d\xd8\xa1"},
        {"a non-joiner after a tatweel", Utf8(0x0640) + Utf8(0x200C) + Utf8(0x0628),
         "\xd9\x80\xe2\x80\x8c\xd8\xa8"},
        {"between Arabic-Indic digits",
         "photo " + Utf8(0x0661) + Utf8(0x200D) + Utf8(0x0662) + ".tvl",
         "photo \xd9\xa1\\u200d\xd9\xa2.tvl"},
        {"Persian, a mark before it", Utf8(0x0645) + Utf8(0x064E) + Utf8(0x200C) + Utf8(0x062E),
         "\xd9\x85\xd9\x8e\xe2\x80\x8c\xd8\xae"},
        {"Devanagari after a virama", Utf8(0x0915) + Utf8(0x094D) + Utf8(0x200D) + Utf8(0x0937),
         "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7"},
        {"an eyelash ra", Utf8(0x0930) + Utf8(0x094D) + Utf8(0x200D) + Utf8(0x092F),
         "\xe0\xa4\xb0\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xaf"},
        {"a Bengali ra-phala, before a virama",
         Utf8(0x09B0) + Utf8(0x200D) + Utf8(0x09CD) + Utf8(0x09AF),
         "\xe0\xa6\xb0\xe2\x80\x8d\xe0\xa7\x8d\xe0\xa6\xaf"},
        {"a Kannada ra without its reph", Utf8(0x0CB0) + Utf8(0x200D) + Utf8(0x0CCD) + Utf8(0x0C95),
         "\xe0\xb2\xb0\xe2\x80\x8d\xe0\xb3\x8d\xe0\xb2\x95"},
        {"Sinhala touching letters",
         Utf8(0x0DC1) + Utf8(0x0DCA) + Utf8(0x200D) + Utf8(0x0DBB) + Utf8(0x0DD3) + " " +
             Utf8(0x0DBA) + Utf8(0x0DB1) + Utf8(0x0DCA) + Utf8(0x0DAD) + Utf8(0x0DCA) +
             Utf8(0x200D) + Utf8(0x0DBB),
         "\xe0\xb7\x81\xe0\xb7\x8a\xe2\x80\x8d\xe0\xb6\xbb\xe0\xb7\x93 "
         "\xe0\xb6\xba\xe0\xb6\xb1\xe0\xb7\x8a\xe0\xb6\xad\xe0\xb7\x8a\xe2\x80\x8d\xe0\xb6\xbb"},
        {"between Devanagari letters, with no virama",
         Utf8(0x0915) + Utf8(0x200D) + Utf8(0x0916) + Utf8(0x093F) + Utf8(0x200D) + Utf8(0x0916),
         "\xe0\xa4\x95\\u200d\xe0\xa4\x96\xe0\xa4\xbf\\u200d\xe0\xa4\x96"},
        {"between Devanagari digits", Utf8(0x0967) + Utf8(0x200D) + Utf8(0x0968),
         "\xe0\xa5\xa7\\u200d\xe0\xa5\xa8"},
        // The older spelling of a chillu and of khanda ta: the joiner after the virama picks the
        // letter's form at the end of a word, before whatever follows.
        {"a Malayalam chillu at a name's end",
         Utf8(0x0D05) + Utf8(0x0D35) + Utf8(0x0D28) + Utf8(0x0D4D) + Utf8(0x200D) + ".tvl",
         "\xe0\xb4\x85\xe0\xb4\xb5\xe0\xb4\xa8\xe0\xb5\x8d\xe2\x80\x8d.tvl"},
        {"a Bengali khanda ta before a space", Utf8(0x09A4) + Utf8(0x09CD) + Utf8(0x200D) + " 2",
         "\xe0\xa6\xa4\xe0\xa7\x8d\xe2\x80\x8d 2"},
        {"after a virama, at the end", Utf8(0x0915) + Utf8(0x094D) + Utf8(0x200D),
         "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d"},
        {"after a mark that is no virama", Utf8(0x0915) + Utf8(0x093F) + Utf8(0x200D) + "a",
         "\xe0\xa4\x95\xe0\xa4\xbf\\u200da"},
        {"Syriac", Utf8(0x0710) + Utf8(0x200D) + Utf8(0x0712), "\xdc\x90\xe2\x80\x8d\xdc\x92"},
        {"a Mongolian vowel separator",
         Utf8(0x182C) + Utf8(0x1820) + Utf8(0x1837) + Utf8(0x180E) + Utf8(0x1820) + " " +
             Utf8(0x182C) + Utf8(0x1820) + Utf8(0x1837) + Utf8(0x180E) + ".tvl",
         "\xe1\xa0\xac\xe1\xa0\xa0\xe1\xa0\xb7\xe1\xa0\x8e\xe1\xa0\xa0 "
         "\xe1\xa0\xac\xe1\xa0\xa0\xe1\xa0\xb7\\u180e.tvl"},
        {"a region's flag",
         Utf8(0x1F3F4) + Utf8(0xE0067) + Utf8(0xE0062) + Utf8(0xE0073) + Utf8(0xE0063) +
             Utf8(0xE0074) + Utf8(0xE007F),
         "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xb3\xf3\xa0\x81\xa3\xf3\xa0"
         "\x81\xb4\xf3\xa0\x81\xbf"},
        {"a black flag's tags that spell no region with a flag",
         Utf8(0x1F3F4) + Utf8(0xE0065) + Utf8(0xE0076) + Utf8(0xE0069) + Utf8(0xE006C) +
             Utf8(0xE007F),
         "\xf0\x9f\x8f\xb4\\U000e0065\\U000e0076\\U000e0069\\U000e006c\\U000e007f"},
        {"a black flag's tags with no cancel tag, and a cancel tag with no tags",
         Utf8(0x1F3F4) + Utf8(0xE0067) + Utf8(0xE0062) + "t" + Utf8(0x1F3F4) + Utf8(0xE007F),
         "\xf0\x9f\x8f\xb4\\U000e0067\\U000e0062t\xf0\x9f\x8f\xb4\\U000e007f"},
        {"an emoji sequence", Utf8(0x1F469) + Utf8(0x200D) + Utf8(0x1F4BB),
         "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb"},
        {"an emoji sequence with a skin tone and a selector",
         Utf8(0x1F469) + Utf8(0x1F3FD) + Utf8(0x200D) + Utf8(0x2764) + Utf8(0xFE0F) + Utf8(0x200D) +
             Utf8(0x1F468),
         "\xf0\x9f\x91\xa9\xf0\x9f\x8f\xbd\xe2\x80\x8d\xe2\x9d\xa4\xef\xb8\x8f"
         "\xe2\x80\x8d\xf0\x9f\x91\xa8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = Text(c.shown);
        const QList<uint> characters = shown.toUcs4();
        const bool rightToLeft = std::any_of(characters.begin(), characters.end(), [](uint ch) {
            const QChar::Direction direction = QChar::direction(ch);
            return direction == QChar::DirAL || direction == QChar::DirR ||
                   direction == QChar::DirAN;
        });
        EXPECT_EQ(VisibleName(c.text),
                  rightToLeft ? LeftToRightMark + shown + LeftToRightMark : shown);
        if (!c.text.contains('\xff')) {
            EXPECT_EQ(VisibleText(QString::fromUtf8(c.text)), shown);
        }
    }
}

// A name's bytes that are no UTF-8 (a Latin-1 folder, a character cut short, an overlong form, a
// surrogate) show byte by byte, and what is UTF-8 around them as it is.
TEST(VisibleName, BytesThatAreNoUtf8ShowAsEscapes) {
    EXPECT_EQ(VisibleName("/home/caf\xe9/\xe2\x82.png"), Text("/home/caf\\xe9/\\xe2\\x82.png"));
    EXPECT_EQ(VisibleName("\xc0\xaf\xed\xa0\x80\xe2\x82\xac"),
              Text("\\xc0\\xaf\\xed\\xa0\\x80\xe2\x82\xac"));
    EXPECT_EQ(VisibleName("tab\there"), Text("tab\\there"));
    // A byte order mark, which a decoder may take for no character.
    EXPECT_EQ(VisibleName("\xef\xbb\xbf"
                          "a\xef\xbb\xbf"),
              Text("\\ufeffa\\ufeff"));
}

// Names that differ never show alike: a backslash that the name holds is told from one that
// starts an escape, whatever follows it.
TEST(VisibleName, NamesThatDifferShowDifferently) {
    const QByteArray names[] = {
        "a\nb",    "a\\nb",   "a\\\nb",   "a\\\\nb",      "a\x1b",     "a\\x1b",
        "a\\\x1b", "caf\xe9", "caf\\xe9", "\xe2\x80\xae", "\\u202e",   "a\tb",
        "a\\tb",   "a\\",     "a\\\\",    "a\\u0085",     "a\xc2\x85", "\\\\",
    };
    QStringList shown;
    for (const QByteArray& name : names) shown << VisibleName(name);
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j)
            EXPECT_NE(shown[i], shown[j])
                << names[i].toStdString() << " and " << names[j].toStdString();
}

// Where each character of a text is drawn on one line: from the left of the leftmost to the right
// of the rightmost of those from `from` on, `count` of them.
std::pair<qreal, qreal> DrawnAt(QTextLine line, qsizetype from, qsizetype count) {
    qreal left = 1e9, right = -1e9;
    for (qsizetype i = from; i < from + count; ++i) {
        int at = static_cast<int>(i);
        const qreal leading = line.cursorToX(&at, QTextLine::Leading);
        at = static_cast<int>(i);
        const qreal trailing = line.cursorToX(&at, QTextLine::Trailing);
        left = std::min({left, leading, trailing});
        right = std::max({right, leading, trailing});
    }
    return {left, right};
}

// A folder named in a right-to-left script, or with digits after it, keeps its place: a path's
// folders are drawn left to right in their order, each drawn as its script writes it, and the
// words after the name (a count of more files) stay after it.
TEST(VisibleName, FoldersAreDrawnInTheirOrderWhateverTheirScript) {
    const QByteArray paths[] = {
        "/home/user/\xd7\x90\xd7\x91\xd7\x92/1/2/movie.avi",
        "/shared/\xd8\xb9\xd8\xb1\xd8\xa8/3/out.avi",
        "\xd7\x90\xd7\x91/2/x.avi",
        "/home/user/\xd9\xa1\xd9\xa2/3/\xd7\x90 4/5",
        "/home/user/\xd7\x90\xd7\x91",
    };
    for (const QByteArray& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString after = QStringLiteral(" 12 more");
        const QString shown = VisibleName(path);
        QTextLayout layout(shown + after);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        ASSERT_TRUE(line.isValid());
        qreal end = -1e9;
        qsizetype at = 0;
        for (const QByteArray& folder : path.split('/')) {
            if (folder.isEmpty()) continue;
            const QString name = QString::fromUtf8(folder);
            at = shown.indexOf(name, at);
            ASSERT_GE(at, 0);
            const auto [left, right] = DrawnAt(line, at, name.size());
            EXPECT_GE(left, end - 0.5)
                << folder.toStdString() << " is drawn before the folder it is in";
            end = right;
            at += name.size();
        }
        EXPECT_GE(DrawnAt(line, shown.size(), after.size()).first, end - 0.5)
            << "the words after the name are drawn inside it";
    }
}

// A title and a tooltip show a name as written: "[*]", which Qt hides in a title, and markup,
// which a tooltip would draw.
TEST(VisibleText, TitlesAndTooltipsShowTheNameAsWritten) {
    const QString name = Text("<font color=red>x[*]&amp;.png</font>");
    QWidget window;
    window.setWindowTitle(WindowTitleText(name));
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->title(), name);
    QTextDocument tip;
    tip.setHtml(ToolTipText(name));
    EXPECT_EQ(tip.toPlainText(), name);
    EXPECT_EQ(ToolTipText(QString()), QString());
}

// A picture window's caption: the language text before the first " - " as it is, the file name
// after it made visible.
TEST(PictureTitleToAnsi, KeepsTheFileNameBytesAfterTheFirstDash) {
    EXPECT_EQ(PictureTitleToAnsi("Morph 1: Grüße - /tmp/a - b.png"),
              Text("Morph 1: Grüße - /tmp/a - b.png"));
    EXPECT_EQ(PictureTitleToAnsi("Kein Bild"), Text("Kein Bild"));
    EXPECT_EQ(PictureTitleToAnsi("Morph 1 - /tmp/caf\xe9\n.png"),
              Text("Morph 1 - /tmp/caf\\xe9\\n.png"));
}

class ShownFileNameTest : public ::testing::Test {
protected:
    ShownFileNameTest() : m_scope(m_engine) {
        m_engine.texts = {{"Q_RENDER_OVERWRITE_NAMED", "%1 (where the name %2 leads)"},
                          {"Q_RENDER_OVERWRITE_LINK", "%1 (reached through a link from %2)"}};
    }
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        m_root = QFile::encodeName(m_folder.path());
        ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("shared/out")));
        ASSERT_TRUE(QDir(m_folder.path()).mkpath(QStringLiteral("private/renders")));
        ASSERT_TRUE(QFile::link(m_folder.filePath(QStringLiteral("private/renders")),
                                m_folder.filePath(QStringLiteral("shared/link"))));
    }
    QByteArray at(const char* name) const { return m_root + '/' + name; }
    static QString asText(const QByteArray& path) { return QFile::decodeName(path); }

    FakeEngineApi m_engine;
    ScopedEngineApi m_scope;
    QTemporaryDir m_folder;
    QByteArray m_root;
};

// A name that no walk looked at is named by where it leads: its "." pieces and repeated slashes
// lead nowhere else; where it climbs by "..", the folder the system reaches there (through a link
// as the system follows it) is named, with the name as given beside it. A name the system takes
// is never shortened.
TEST_F(ShownFileNameTest, ANameIsShownWhereItLeads) {
    const QString beside = LookupText("Q_RENDER_OVERWRITE_NAMED");
    const QByteArray deep = at("shared/out/") + QByteArray(3000, 'd') + "/movie.avi";
    const struct {
        const char* name;
        QByteArray path;
        QString shown;
    } cases[] = {
        {"plain", at("shared/out/movie.avi"), asText(at("shared/out/movie.avi"))},
        {"relative", "movie.avi", QStringLiteral("movie.avi")},
        {"long, within what the system takes", deep, asText(deep)},
        {"dots and slashes, which lead nowhere else",
         at("shared/out/") + QByteArray("./").repeated(3) + "/movie.avi",
         asText(at("shared/out/movie.avi"))},
        {"climbing out", at("shared/out/../../private/renders/movie.avi"),
         beside.arg(asText(at("private/renders/movie.avi")),
                    asText(at("shared/out/../../private/renders/movie.avi")))},
        {"climbing out of a link", at("shared/link/../movie.avi"),
         beside.arg(asText(at("private/movie.avi")), asText(at("shared/link/../movie.avi")))},
        {"climbing through a folder that is not there", at("shared/gone/../movie.avi"),
         asText(at("shared/gone/../movie.avi"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownFileName(c.path), c.shown);
    }
}

// Where a name must be shortened, only the name as given is: the file it leads to is named whole,
// however long the runs of "./" and "../" that lead there. A name the system could not take
// names no file, and keeps its start and larger end around an ellipsis, never splitting a
// character or an escape.
TEST_F(ShownFileNameTest, OnlyTheNameAsGivenIsShortened) {
    const QByteArray folder = at("private/renders/") + QByteArray(240, 'r');
    ASSERT_TRUE(QDir().mkpath(asText(folder)));
    const QByteArray real = folder + "/movie.avi";
    ASSERT_GT(real.size(), MaxShownFileNameLength);
    const QByteArray given = at("shared/out/") + QByteArray("./").repeated(30) + "../../" +
                             QByteArray("./").repeated(90) + "private/renders/" +
                             QByteArray(240, 'r') + '/' + QByteArray("./").repeated(90) +
                             "movie.avi";
    // The real file whole, then the name as given, shortened, in the text that puts it beside.
    const auto expectBeside = [&](const QString& shown, const char* key) {
        const QString format = LookupText(key);
        const qsizetype two = format.indexOf(QLatin1String("%2"));
        const QString before = format.left(two).arg(asText(real));
        const QString after = format.mid(two + 2);
        ASSERT_TRUE(shown.startsWith(before) && shown.endsWith(after)) << shown.toStdString();
        const QString givenShown =
            shown.mid(before.size(), shown.size() - before.size() - after.size());
        EXPECT_LE(givenShown.size(), MaxShownFileNameLength);
        EXPECT_TRUE(givenShown.contains(QChar(0x2026)));
        EXPECT_TRUE(givenShown.endsWith(QLatin1String("movie.avi")));
    };
    expectBeside(ShownFileName(given), "Q_RENDER_OVERWRITE_NAMED");
    PlannedFile plan;
    plan.path = given.toStdString();
    plan.file = real.toStdString();
    expectBeside(ShownPlannedFile(plan), "Q_RENDER_OVERWRITE_NAMED");
    plan.throughLink = true;
    expectBeside(ShownPlannedFile(plan), "Q_RENDER_OVERWRITE_LINK");

    const QByteArray emoji = "\xF0\x9F\x93\xB7";
    const struct {
        const char* name;
        QByteArray path;
    } tooLong[] = {
        {"64 kibibytes", "/home/" + QByteArray(1 << 16, 'x') + ".jpg"},
        {"two-unit characters", "/home/" + emoji.repeated(PATH_MAX / 4 + 10) + ".jpg"},
        {"escapes", "/home/" + QByteArray("\x1b\xe9").repeated(PATH_MAX) + "a.jpg"},
    };
    for (const auto& c : tooLong) {
        SCOPED_TRACE(c.name);
        const QString cutName = ShownFileName(c.path);
        EXPECT_LE(cutName.size(), MaxShownFileNameLength);
        EXPECT_GE(cutName.size(), MaxShownFileNameLength - 8);
        EXPECT_TRUE(cutName.isValidUtf16());
        const qsizetype at = cutName.indexOf(QChar(0x2026));
        ASSERT_GT(at, 0);
        const QString whole = VisibleName(c.path);
        EXPECT_TRUE(whole.startsWith(cutName.left(at)));
        EXPECT_TRUE(whole.endsWith(cutName.mid(at + 1)));
        EXPECT_GT(cutName.size() - at, at);
    }
}

}  // namespace
