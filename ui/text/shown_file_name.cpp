#include "ui/text/shown_file_name.h"

#include <linux/limits.h>

#include <QByteArrayList>
#include <QFile>
#include <QTextDocument>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/placing/planned_file.h"
#include "engine/text/text_utils.h"
#include "ui/text/invisible_characters.h"
#include "ui/text/joiners.h"
#include "ui/text/text_helpers.h"
#include "ui/text/variation_sequences.h"

namespace {

// A text as it is shown, piece by piece: each piece one character or the escape that stands for
// it, so that a cut never splits either.
using ShownPieces = std::vector<QString>;

QString EscapedByte(unsigned char byte) {
    return QStringLiteral("\\x%1").arg(uint(byte), 2, 16, QLatin1Char('0'));
}

QString Escape(char32_t c) {
    switch (c) {
        case U'\n':
            return QStringLiteral("\\n");
        case U'\t':
            return QStringLiteral("\\t");
        case U'\r':
            return QStringLiteral("\\r");
        default:
            break;
    }
    if (c < 0x80) return EscapedByte(static_cast<unsigned char>(c));
    if (c <= 0xFFFF) return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
}

// Whether a character would act on the text around it, or show nothing, instead of showing;
// `previous` is the character before it.
bool IsHidden(char32_t c, char32_t previous) {
    // Zero-width non-joiner and joiner: what they join is only known from the next character.
    if (IsJoiner(c)) return false;
    if (IsVariationSelector(c)) return !IsVariationSequence(previous, c);
    if (IsDrawnAsNothing(c)) return true;
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Surrogate:
        case QChar::Other_Format:
            return true;
        default:
            return false;
    }
}

// The most marks drawn on one character: hundreds of accents piled on a letter are drawn over the
// lines above and below it, and no script piles up more than a few.
constexpr int MaxMarksOnACharacter = 4;

bool IsPiledMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

// A black flag followed by tags that spell a region and the cancel tag that ends them is that
// region's flag (Scotland's, England's, Wales's); a tag anywhere else draws nothing.
constexpr char32_t BlackFlag = 0x1F3F4;
constexpr char32_t CancelTag = 0xE007F;

bool IsRegionTag(char32_t c) {
    return c >= 0xE0020 && c <= 0xE007E;
}

// A text as it is shown so far: its pieces, the marks since the last character that is no mark,
// and the last character, which a variation selector may follow (none after a byte that is no
// UTF-8), with what a joiner would join to, the last joiner while the character after it is
// still to come, and the first of the tags after a black flag while their cancel tag is.
struct ShownSoFar {
    ShownPieces pieces;
    int marks = 0;
    char32_t previous = 0;
    BeforeJoiner beforeJoiner;
    std::optional<size_t> openJoiner;
    BeforeJoiner beforeOpenJoiner;
    std::optional<size_t> openFlagTags;
};

void EscapePiece(QString& piece) {
    piece = Escape(piece.toUcs4().front());
}

// The open joiner as an escape where `next` shows that it joins nothing.
void SettleJoiner(char32_t next, ShownSoFar& shown) {
    if (!shown.openJoiner) return;
    QString& piece = shown.pieces[*shown.openJoiner];
    if (!JoinerActs(shown.beforeOpenJoiner, piece.at(0).unicode(), next)) EscapePiece(piece);
    shown.openJoiner.reset();
}

// The tags after a black flag as escapes where `next` leaves them without their cancel tag.
void SettleFlagTags(char32_t next, ShownSoFar& shown) {
    if (!shown.openFlagTags || IsRegionTag(next) || next == CancelTag) return;
    for (size_t i = *shown.openFlagTags; i < shown.pieces.size(); ++i) EscapePiece(shown.pieces[i]);
    shown.openFlagTags.reset();
}

// Where no character follows: the end of the text, or a byte that is no UTF-8.
void SettleAtTheEnd(ShownSoFar& shown) {
    SettleJoiner(NoCharacter, shown);
    SettleFlagTags(NoCharacter, shown);
}

// Whether the tags from `first` on spell a region whose flag emoji draw: England's, Scotland's
// or Wales's.
bool SpellsAFlagsRegion(const ShownPieces& pieces, size_t first) {
    std::string region;
    for (size_t i = first; i < pieces.size(); ++i) {
        const QList<uint> characters = pieces[i].toUcs4();
        if (characters.size() != 1 || !IsRegionTag(characters.front())) return false;
        region += static_cast<char>(characters.front() - 0xE0000);
    }
    return region == "gbeng" || region == "gbsct" || region == "gbwls";
}

// Whether `c` is one of the tags after a black flag, shown as it is until what follows tells
// whether a cancel tag ends them; a cancel tag after them ends them.
bool TakeFlagTag(char32_t c, ShownSoFar& shown) {
    if (IsRegionTag(c) && !shown.openFlagTags && shown.previous == BlackFlag)
        shown.openFlagTags = shown.pieces.size();
    if (!shown.openFlagTags) return false;
    if (c != CancelTag) return true;
    // Only the regions that have a flag draw one; other tags would hide a word behind a plain
    // black flag.
    if (!SpellsAFlagsRegion(shown.pieces, *shown.openFlagTags)) {
        SettleFlagTags(NoCharacter, shown);
        return false;
    }
    shown.openFlagTags.reset();
    return true;
}

void AddShown(char32_t c, ShownSoFar& shown) {
    SettleJoiner(c, shown);
    SettleFlagTags(c, shown);
    const bool flagTag = TakeFlagTag(c, shown);
    if (IsJoiner(c)) {
        shown.openJoiner = shown.pieces.size();
        shown.beforeOpenJoiner = shown.beforeJoiner;
    }
    shown.beforeJoiner = AfterCharacter(shown.beforeJoiner, c);
    const bool mark = IsPiledMark(c);
    // A joiner between marks leaves them on the same character.
    if (!IsJoiner(c)) shown.marks = mark ? shown.marks + 1 : 0;
    // A backslash that the text holds is told from one that starts an escape: "a\\nb" from a
    // line break.
    if (c == U'\\')
        shown.pieces.push_back(QStringLiteral("\\\\"));
    else if (!flagTag &&
             (IsHidden(c, shown.previous) || (mark && shown.marks > MaxMarksOnACharacter)))
        shown.pieces.push_back(Escape(c));
    else
        shown.pieces.push_back(QString::fromUcs4(&c, 1));
    shown.previous = c;
}

void AddEscapedByte(unsigned char byte, ShownSoFar& shown) {
    SettleAtTheEnd(shown);
    shown.beforeJoiner = AfterCharacter(shown.beforeJoiner, NoCharacter);
    shown.pieces.push_back(EscapedByte(byte));
    shown.marks = 0;
    shown.previous = 0;
}

// The character of well-formed UTF-8 bytes (QString::fromUtf8 drops a byte order mark).
char32_t DecodedCharacter(std::string_view bytes, size_t at, size_t length) {
    char32_t c = static_cast<unsigned char>(bytes[at]) & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3Fu);
    return c;
}

ShownPieces PiecesOfName(const QByteArray& name) {
    ShownSoFar shown;
    const std::string_view bytes(name.constData(), static_cast<size_t>(name.size()));
    for (size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte < 0x80) {
            AddShown(byte, shown);
            ++at;
            continue;
        }
        const size_t length = WellFormedCharacterBytes(bytes, at);
        if (length == 0) {
            AddEscapedByte(byte, shown);
            ++at;
            continue;
        }
        AddShown(DecodedCharacter(bytes, at, length), shown);
        at += length;
    }
    SettleAtTheEnd(shown);
    return shown.pieces;
}

// The name with a left-to-right mark at both ends and on both sides of each slash, where it holds
// a letter or digit written right to left: the bidirectional algorithm would draw a folder named
// in Hebrew or Arabic after the folders of digits that follow it, and carry the words after the
// name (a count) into it. Each folder is still drawn as its own script writes it.
QString InFolderOrder(const QString& name) {
    const QList<uint> characters = name.toUcs4();
    if (std::none_of(characters.begin(), characters.end(), [](uint c) {
            const QChar::Direction direction = QChar::direction(c);
            return direction == QChar::DirR || direction == QChar::DirAL ||
                   direction == QChar::DirAN;
        }))
        return name;
    QString ordered(LeftToRightMark);
    for (const QChar c : name) {
        if (c == QLatin1Char('/'))
            ordered += QString(LeftToRightMark) + c + LeftToRightMark;
        else
            ordered += c;
    }
    return ordered + LeftToRightMark;
}

QString Joined(const ShownPieces& pieces) {
    QString text;
    for (const QString& piece : pieces) text += piece;
    return text;
}

// The name with its start and its larger end around an ellipsis where it is longer than
// `length`: the end holds the file's own name.
QString Shortened(const QByteArray& name, qsizetype length = MaxShownFileNameLength) {
    // No character or escape takes more than four bytes, nor shows as fewer than one character:
    // of a name of megabytes only its two ends need to be read.
    const qsizetype reach = 4 * length;
    ShownPieces head, tail;
    if (name.size() <= 2 * reach) {
        head = PiecesOfName(name);
    } else {
        head = PiecesOfName(name.left(reach));
        // The end starts at the start of a character.
        qsizetype start = name.size() - reach;
        for (int i = 0; i < 3 && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80; ++i)
            ++start;
        tail = PiecesOfName(name.mid(start));
    }
    if (tail.empty()) {
        qsizetype shownLength = 0;
        for (const QString& piece : head) shownLength += piece.size();
        if (shownLength <= length) return InFolderOrder(Joined(head));
        tail = head;
    }
    const qsizetype headRoom = (length - 1) / 3;
    const qsizetype tailRoom = length - 1 - headRoom;
    QString start, end;
    for (const QString& piece : head) {
        if (start.size() + piece.size() > headRoom) break;
        start += piece;
    }
    QStringList ending;
    qsizetype endLength = 0;
    for (auto piece = tail.rbegin(); piece != tail.rend(); ++piece) {
        if (endLength + piece->size() > tailRoom) break;
        endLength += piece->size();
        ending.prepend(*piece);
    }
    return InFolderOrder(start + QChar(0x2026) + ending.join(QString()));
}

// The path without its "." pieces and repeated slashes, which the system passes over: a closing
// "." stays, as it makes the name a folder's.
QByteArray WithoutDotPieces(const QByteArray& path) {
    const QByteArrayList pieces = path.split('/');
    QByteArrayList kept;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QByteArray& piece = pieces[i];
        if (piece.isEmpty() || (piece == "." && i + 1 < pieces.size())) continue;
        kept << piece;
    }
    const bool absolute = path.startsWith('/');
    if (kept.isEmpty()) return absolute ? QByteArray("/") : QByteArray(".");
    QByteArray result = (absolute ? QByteArray("/") : QByteArray()) + kept.join('/');
    if (path.endsWith('/')) result += '/';
    return result;
}

// Where a path that no walk looked at leads: where it climbs with "..", only the system can
// tell from where (a link before it leads elsewhere), so the path up to its last ".." is the
// folder the system resolves; the rest holds no "." or "..".
QByteArray RealFileOf(const QByteArray& path) {
    const QByteArray plain = WithoutDotPieces(path);
    qsizetype up = -1;
    for (qsizetype at = plain.indexOf(".."); at >= 0; at = plain.indexOf("..", at + 1)) {
        const bool starts = at == 0 || plain[at - 1] == '/';
        const bool ends = at + 2 == plain.size() || plain[at + 2] == '/';
        if (starts && ends) up = at + 2;
    }
    if (up < 0) return plain;
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(plain.left(up).constData(), nullptr), &std::free);
    // A folder that is not there: nothing opens through it, and it is named as given.
    if (!resolved) return plain;
    const QByteArray folder(resolved.get());
    const QByteArray rest = plain.mid(up);
    return folder == "/" && rest.startsWith('/') ? rest : folder + rest;
}

// Whether a name without ".." pieces is the file a walk led to without a link, its "." pieces
// and repeated slashes aside (a relative one from the current folder): it reads as where it
// leads, and names nothing else.
bool IsTheSameName(const QByteArray& given, const QByteArray& real) {
    const QByteArray plain = WithoutDotPieces(given);
    if (plain.split('/').contains("..")) return false;
    return plain.startsWith('/') ? plain == real : plain != "." && real.endsWith('/' + plain);
}

}  // namespace

QString VisibleText(const QString& text) {
    ShownSoFar shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            AddShown(QChar::surrogateToUcs4(unit, text[i + 1]), shown);
            ++i;
            continue;
        }
        AddShown(unit.unicode(), shown);
    }
    SettleAtTheEnd(shown);
    return Joined(shown.pieces);
}

QString VisibleName(const QByteArray& name) {
    return InFolderOrder(Joined(PiecesOfName(name)));
}

QString ShortVisibleName(const QByteArray& name, qsizetype length) {
    return Shortened(name, length);
}

QString PictureTitleToAnsi(const std::string& title) {
    const size_t dash = title.find(" - ");
    if (dash == std::string::npos) return QString::fromUtf8(title.data(), qsizetype(title.size()));
    return QString::fromUtf8(title.data(), qsizetype(dash)) +
           VisibleName(QByteArray(title.data() + dash, qsizetype(title.size() - dash)));
}

QString ShownRealFile(const QByteArray& real, const QByteArray& given, bool throughLink) {
    const QByteArray file = real.isEmpty() ? given : real;
    // A path the system takes is never shortened: every folder of it is where the file is.
    const QString shown = file.size() < PATH_MAX ? VisibleName(file) : Shortened(file);
    if (given.isEmpty() || given == file || (!throughLink && IsTheSameName(given, file)))
        return shown;
    return LookupText(throughLink ? "Q_RENDER_OVERWRITE_LINK" : "Q_RENDER_OVERWRITE_NAMED")
        .arg(shown, Shortened(given));
}

QString ShownPlannedFile(const PlannedFile& plan) {
    const QByteArray given = QByteArray::fromStdString(plan.path);
    // A refused name was never walked to its end.
    if (plan.refused) return ShownFileName(given);
    return ShownRealFile(QByteArray::fromStdString(plan.file), given, plan.throughLink);
}

QString ShownFileName(const QByteArray& path) {
    if (path.isEmpty()) return QString();
    if (path.size() >= PATH_MAX) return Shortened(path);
    return ShownRealFile(RealFileOf(path), path, false);
}

QString ShownFileName(const QString& path) {
    return ShownFileName(QFile::encodeName(path));
}

QString WindowTitleText(const QString& shown) {
    return QString(shown).replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

QString ToolTipText(const QString& shown) {
    return shown.isEmpty() ? shown : Qt::convertFromPlainText(shown, Qt::WhiteSpaceNormal);
}
