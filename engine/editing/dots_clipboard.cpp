/*
 * Writes chosen dots or lines of one picture as a "tavrolin_clipboard" XML document and pastes
 * such documents back into any picture. Copy functions read positions with PictureDotPosition and
 * hand the text to SetClipboardText, which goes to the host's write callback or to an engine-held
 * string. A dots cut first numbers the dots as they will stand after DeleteDots, then deletes
 * them. Each paste reads and checks every attribute, and the dot cap, before BeginUndoGroup, so a
 * bad document changes nothing. Only then does it map clipboard ids to existing or new dots, move
 * them, add lines, set the selection, refresh views and close the undo group.
 */
#include "engine/editing/dots_clipboard.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/rounding.h"
#include "engine/editing/dot_editing.h"
#include "engine/editing/editing_state.h"
#include "engine/editing/line_editing.h"
#include "engine/model/dot_caps.h"
#include "engine/model/layout.h"
#include "engine/model/morph.h"
#include "engine/text/xml_reader.h"
#include "engine/text/xml_values.h"
#include "engine/timeline/timeline_table.h"
#include "engine/undo/undo_commands.h"
#include "engine/undo/undo_manager.h"

namespace {

// Holds the clipboard when the host has registered no read or write callback; ResetEngineClipboard
// empties it.
std::string g_engineClipboardText;

constexpr const char* kRootName = "tavrolin_clipboard";
// Written into each root element; ParseClipboard checks only the root name and type, never the
// version.
constexpr float kClipboardVersion = 3.16f;
// A host that reports a larger clipboard is not asked for it.
constexpr long long kMaxClipboardBytes = 64LL * 1024 * 1024;

// --- writing -----------------------------------------------------------------------------------

void AppendDeclaration(std::string& out, const char* type) {
    // The exact bytes, CR LF included, are compared against golden text in the tests.
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    // FormatXmlFloat and FormatXmlInt supply their own quotes (the tests expect version="3.16"),
    // so only the type string is quoted here by hand.
    out += "<tavrolin_clipboard version=" + FormatXmlFloat(kClipboardVersion) + " type=\"" + type +
           "\">\r\n";
}

void AppendEnd(std::string& out) {
    out += "</tavrolin_clipboard>\r\n";
}

// A count of zero or less passes with a null pointer, and duplicate indices pass; each listed
// index must lie in [0, limit).
bool ValidIndices(int count, const int* items, int limit) {
    if (count > 0 && items == nullptr) return false;
    for (int i = 0; i < count; ++i)
        if (items[i] < 0 || items[i] >= limit) return false;
    return true;
}

int DotLimit(const PictureTarget& target) {
    // An index passes only if it is valid both for the picture's own dot count and for the morph's
    // Dots vector.
    return std::min(PictureDotCount(target), static_cast<int>(target.morph->Dots.size()));
}

// The dots document; `ids` maps every dot index to the number written for it.
std::string DotsDocument(const PictureTarget& target, int count, const int* dots,
                         const std::vector<int>& ids) {
    std::string out;
    AppendDeclaration(out, "dots");
    // The dot indices being written, so that lines touching any of them can be found below.
    std::set<int> copied;
    for (int i = 0; i < count; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        PictureDotPosition(target, dots[i], x, y);
        // The number written is ids[dot], not the dot's index; CopyDots passes identity ids,
        // CutDots post-cut ones.
        out += "\t<dot id=" + FormatXmlInt(ids[dots[i]]) + " x=" + FormatXmlFloat(x) +
               " y=" + FormatXmlFloat(y) + "/>\r\n";
        copied.insert(dots[i]);
    }
    // Lines come from the link head's list, the same list CopyLines and PasteLines use.
    const Morph& head = target.morph->GetLinkHead();
    const int dotCount = static_cast<int>(ids.size());
    std::string touching;
    for (const Line& line : head.Lines) {
        // One copied end is enough, so a line may name a dot that has no dot element; paste
        // reconnects it only when both ends map to dots.
        if (copied.count(line.Dot1) == 0 && copied.count(line.Dot2) == 0) continue;
        // Ends outside the ids table are written as their raw number.
        auto id = [&](int dot) { return dot >= 0 && dot < dotCount ? ids[dot] : dot; };
        touching += "\t\t<line dot1=" + FormatXmlInt(id(line.Dot1)) +
                    " dot2=" + FormatXmlInt(id(line.Dot2)) + "/>\r\n";
    }
    // The touching_lines element appears only when at least one line qualified.
    if (!touching.empty()) out += "\t<touching_lines>\r\n" + touching + "\t</touching_lines>\r\n";
    AppendEnd(out);
    return out;
}

// --- reading -----------------------------------------------------------------------------------

// The optionally signed decimal number at the start of an attribute (0 when missing or when
// there is none); nothing when it is out of range or not finite, which makes the document
// malformed.
std::optional<int> ReadInt(const XmlElement& element, const char* name) {
    const char* text = element.GetAttribute(name);
    // The attribute is read as a C string; text with no digits at its start takes the
    // invalid_argument path below.
    const char* end = text + std::strlen(text);
    const char* p = text;
    // from_chars does not accept a leading '+', so one is skipped here; "+4" then reads as 4.
    if (p != end && *p == '+') ++p;
    long long value = 0;
    // Parsing stops at the first character that is not a digit, so "3abc" reads as 3; the rest is
    // ignored.
    const auto [ptr, ec] = std::from_chars(p, end, value);
    // No digits at all yields 0 rather than an error.
    if (ec == std::errc::invalid_argument) return 0;
    // Overflow of long long, or any value outside int, refuses the document: "99999999999" exceeds
    // 2147483647, so it gives nullopt.
    if (ec != std::errc() || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return std::nullopt;
    (void)ptr;
    return static_cast<int>(value);
}

std::optional<float> ReadFloat(const XmlElement& element, const char* name) {
    const char* text = element.GetAttribute(name);
    const char* end = text + std::strlen(text);
    const char* p = text;
    if (p != end && *p == '+') ++p;
    // Decimal forms only (no hexadecimal), and "inf" or "nan" are refused below.
    double value = 0.0;
    // from_chars still accepts "inf" and "nan"; the isfinite test below refuses them, and "1e999"
    // fails here with result_out_of_range.
    const auto [ptr, ec] = std::from_chars(p, end, value, std::chars_format::general);
    if (ec == std::errc::invalid_argument) return 0.0f;
    (void)ptr;
    // A finite double beyond the float range, such as 1e39, is refused rather than narrowed to
    // infinity.
    if (ec != std::errc() || !std::isfinite(value) ||
        std::fabs(value) > std::numeric_limits<float>::max())
        return std::nullopt;
    // The value is passed through RoundToThousandth before narrowing to float.
    return static_cast<float>(RoundToThousandth(value));
}

// The root of a clipboard document of the type, or nullptr.
const XmlElement* ParseClipboard(XmlElement& document, const char* type) {
    // Each call reads the clipboard afresh, through the host callback when one is set.
    const std::string text = GetClipboardText();
    // Empty text or a nonzero Parse result both mean no document.
    if (text.empty() || document.Parse(text.c_str()) != 0) return nullptr;
    // The parsed document element itself is the root that gets checked.
    const XmlElement* root = &document;
    if (root->name != kRootName) return nullptr;
    // A null type accepts any type, which GetClipboardKind relies on.
    if (type != nullptr && std::strcmp(root->GetAttribute("type"), type) != 0) return nullptr;
    return root;
}

// One dot element: its id and its position in picture coordinates.
struct ClipboardDot {
    int id = 0;
    float x = 0.0f;
    float y = 0.0f;
};

// The two dot ids of one line element.
struct ClipboardLine {
    int dot1 = 0;
    int dot2 = 0;
};

// A position to paste: clamped into the picture and turned into a view point.
struct PastePoint {
    float vx = 0.0f;
    float vy = 0.0f;
};

PastePoint ToViewPoint(const PictureTarget& target, float x, float y) {
    double scale = 1.0, half = 0.5;
    int border = 0;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    // Key frames of an input movie use their picture's geometry.
    const KeyFrame* keyFrame = target.ref.side == MorphSide ? target.keyFrame : nullptr;
    // Fetches the scale, half, border and picture bounds that the view conversion and the clamping
    // below need.
    GetPictureViewTransformAndBounds(*target.morph, target.ref.side, keyFrame, scale, half, border,
                                     left, right, top, bottom);
    const ViewTransform t{scale, half, border};
    // Positions are clamped to the bounds before conversion, so a pasted dot never lands outside
    // the picture.
    return PastePoint{ViewPoint(std::clamp(x, left, right), t),
                      ViewPoint(std::clamp(y, top, bottom), t)};
}

// A paste adds a dot for every id beyond the morph's dots; refused as a whole past the cap.
bool RoomForPastedDots(int before, const std::map<int, PastePoint>& points) {
    // points is ordered by id, so every id at or above `before` is a dot to add. With 5 dots and
    // ids 0 to MaxDotsPerMorph, added is MaxDotsPerMorph - 4 and the total exceeds the cap by one.
    const auto added = std::distance(points.lower_bound(before), points.end());
    return before + added <= MaxDotsPerMorph;
}

void RefreshAfterPaste(Morph& morph) {
    // Called once after all dots and lines are added, not once per added dot.
    morph.RebuildLinkGroupMeshes();
    int first = 0;
    int last = 0;
    // Every morph in the link group gets its picture views refreshed.
    morph.GetLinkGroup(first, last);
    for (int i = first; i <= last; ++i)
        NotifyRefreshViews(ViewRefreshKind::PictureViews, i, -1, -1);
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    if (TimelineShowsFrames()) NotifyRefreshViews(ViewRefreshKind::Timeline, 0, 0, 0);
}

// Moves the mapped dots to their clipboard positions (view points in `points`, by id).
void PlaceDots(const PictureTarget& target, const std::map<int, PastePoint>& points,
               const std::map<int, int>& idMap, const std::vector<int>& ids) {
    // Hover is cleared before the dots move.
    if (Editing().HoverDot.index != -1) SetDotHover(-1, -1, -1, -1);
    std::vector<int> dots;
    std::vector<float> xs;
    std::vector<float> ys;
    for (int id : ids) {
        // at() throws for an id that is missing; callers pass only ids that are keys of both
        // points and idMap.
        dots.push_back(idMap.at(id));
        xs.push_back(points.at(id).vx);
        ys.push_back(points.at(id).vy);
    }
    // All dots move in a single call, in the order of `ids`.
    SetDotPositions(target.ref.morph, target.ref.side, target.ref.location,
                    static_cast<int>(dots.size()), dots.data(), xs.data(), ys.data(), false);
}

}  // namespace

// --- clipboard text ----------------------------------------------------------------------------

std::string GetClipboardText() {
    // Without a host read callback, the engine's own string is the clipboard.
    const ReadClipboardTextFn read = Callbacks().ReadClipboardText;
    if (read == nullptr) return g_engineClipboardText;
    // The first call, with a null buffer, asks only for the size n; the buffer then holds n bytes,
    // terminator included.
    const int n = read(nullptr);
    // Non-positive sizes and sizes above 64 MiB give an empty clipboard, and nothing is allocated.
    if (n < 1 || n > kMaxClipboardBytes) return std::string();
    // The host learns the buffer's capacity from the length of this text.
    std::string buffer(static_cast<size_t>(n), '?');
    // Filled with '?' up to a final NUL, so the text's length is n - 1.
    buffer[static_cast<size_t>(n) - 1] = '\0';
    const int m = read(buffer.data());
    // A second answer whose length differs from the first reads as empty; the tests use 10
    // followed by 3.
    if (m != n) return std::string();
    // The result is cut at the first NUL the host wrote.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

void SetClipboardText(const std::string& text) {
    // A host write callback takes precedence; the engine string is then left unchanged.
    if (const WriteClipboardTextFn write = Callbacks().WriteClipboardText) {
        write(text.c_str());
        return;
    }
    g_engineClipboardText = text;
}

void ResetEngineClipboard() {
    // Only the engine's string is cleared; a host clipboard is not touched.
    g_engineClipboardText.clear();
}

// --- copy and cut ------------------------------------------------------------------------------

int CopyDots(int morph, int side, int location, int count, const int* dots) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    if (!ValidIndices(count, dots, DotLimit(target))) return BadIndex;
    // The ids are the identity mapping, so the document names the dots by their current indices.
    std::vector<int> ids(target.morph->Dots.size());
    for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
    // Reached only after every check has passed; on an error the clipboard is not written.
    SetClipboardText(DotsDocument(target, count, dots, ids));
    return 0;
}

int CutDots(int morph, int side, int location, int count, const int* dots) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    if (!ValidIndices(count, dots, DotLimit(target))) return BadIndex;
    // The ids are the indices the dots have after the cut, the cut ones at the end of the list,
    // so that a paste right after the cut recreates them and reconnects their lines.
    const int n = static_cast<int>(target.morph->Dots.size());
    // Duplicates collapse in the set, so `next` starts at n minus the number of distinct cut dots.
    const std::set<int> listed(dots, dots + std::max(count, 0));
    std::vector<int> ids(n);
    int below = 0;
    int next = n - static_cast<int>(listed.size());
    // Ids are assigned in index order, while the document still lists the dots in the caller's
    // order, so {3, 1} writes id 4 before id 3.
    for (int e = 0; e < n; ++e) {
        if (listed.count(e) != 0) {
            ids[e] = next++;
            ++below;
        } else {
            ids[e] = e - below;
        }
    }
    // The document is built before DeleteDots, while the cut dots still have their positions.
    SetClipboardText(DotsDocument(target, count, dots, ids));
    DeleteDots(morph, side, location, count, dots);
    // The last undo entry is retagged only when one exists.
    if (GetUndoCount() > 0) RetagLastUndo(UndoDotsCut);
    return 0;
}

int CopyLines(int morph, int side, int location, int count, const int* lines) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    const Morph& head = target.morph->GetLinkHead();
    // Line indices are checked against the link head's lines, which is where they are read from.
    if (!ValidIndices(count, lines, static_cast<int>(head.Lines.size()))) return BadIndex;
    const int dotLimit = DotLimit(target);
    std::string out;
    AppendDeclaration(out, "lines");
    for (int i = 0; i < count; ++i) {
        const Line& line = head.Lines[lines[i]];
        // Both ends must be valid dots of this picture; returning here leaves the clipboard
        // unwritten.
        if (line.Dot1 < 0 || line.Dot1 >= dotLimit || line.Dot2 < 0 || line.Dot2 >= dotLimit)
            return BadIndex;
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        PictureDotPosition(target, line.Dot1, x1, y1);
        PictureDotPosition(target, line.Dot2, x2, y2);
        // Unlike the dots document, the raw dot indices are written, together with both end
        // positions.
        out += "\t<line dot1=" + FormatXmlInt(line.Dot1) + " dot2=" + FormatXmlInt(line.Dot2) +
               " x1=" + FormatXmlFloat(x1) + " y1=" + FormatXmlFloat(y1) +
               " x2=" + FormatXmlFloat(x2) + " y2=" + FormatXmlFloat(y2) + "/>\r\n";
    }
    AppendEnd(out);
    SetClipboardText(out);
    return 0;
}

int CutLines(int morph, int side, int location, int count, const int* lines) {
    // The lines are deleted only when the copy succeeded, so a bad index changes neither the
    // clipboard nor the layout.
    const int result = CopyLines(morph, side, location, count, lines);
    if (result != 0) return result;
    DeleteLines(morph, side, location, count, lines);
    // The last undo entry is retagged as a lines cut.
    RetagLastUndo(UndoLinesCut);
    return 0;
}

int GetClipboardKind() {
    XmlElement document;
    const XmlElement* root = ParseClipboard(document, nullptr);
    // An empty or unparsable clipboard, or a different root, reads as none.
    if (root == nullptr) return ToInt(ClipboardKind::ClipboardNone);
    const char* type = root->GetAttribute("type");
    if (std::strcmp(type, "dots") == 0) return ToInt(ClipboardKind::ClipboardDots);
    if (std::strcmp(type, "lines") == 0) return ToInt(ClipboardKind::ClipboardLines);
    // A tavrolin_clipboard document of any other type also reads as none.
    return ToInt(ClipboardKind::ClipboardNone);
}

// --- paste -------------------------------------------------------------------------------------

int PasteDots(int morph, int side, int location, int count, const int* dots, int select) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    // Targets are checked only when given; with count < 1 the dots pointer is never read.
    if (count >= 1 && !ValidIndices(count, dots, DotLimit(target))) return BadIndex;
    XmlElement document;
    const XmlElement* root = ParseClipboard(document, "dots");
    // A missing document, or a document of another type, is refused here.
    if (root == nullptr) return BufferTooSmall;

    // Read and check everything before the layout changes.
    std::map<int, PastePoint> points;  // by id; the first element of an id wins
    // Every element is read and checked before anything changes, so a bad second dot still leaves
    // the layout and the undo list untouched.
    for (int i = 0; i < root->GetChildCount(); ++i) {
        const XmlElement& child = *root->GetChildAt(i);
        // Children with any other name are ignored.
        if (child.name != "dot") continue;
        const std::optional<int> id = ReadInt(child, "id");
        const std::optional<float> x = ReadFloat(child, "x");
        const std::optional<float> y = ReadFloat(child, "y");
        if (!id || !x || !y) return BufferTooSmall;
        if (*id < 0) continue;  // names no dot
        // Positions are clamped and converted here, once per id.
        if (points.count(*id) == 0) points.emplace(*id, ToViewPoint(target, *x, *y));
    }
    std::vector<ClipboardLine> touching;
    if (const XmlElement* lines = FindXmlChild(*root, "touching_lines")) {
        for (int i = 0; i < lines->GetChildCount(); ++i) {
            const XmlElement& child = *lines->GetChildAt(i);
            if (child.name != "line") continue;
            const std::optional<int> dot1 = ReadInt(child, "dot1");
            const std::optional<int> dot2 = ReadInt(child, "dot2");
            // Line ends are not checked against the dots; lines whose ends do not map are dropped
            // below.
            if (!dot1 || !dot2) return BufferTooSmall;
            touching.push_back({*dot1, *dot2});
        }
    }

    Morph& m = *target.morph;
    const int before = static_cast<int>(m.Dots.size());
    // The cap matters only when dots are created, that is, without targets.
    if (count < 1 && !RoomForPastedDots(before, points)) return RefuseDotsPastCap();
    BeginUndoGroup(UndoDotsPaste);
    std::map<int, int> idMap;
    // Identity entries let ids below `before` move existing dots, and let touching lines reach
    // dots that were not pasted, such as dot 1 of the cut 1-4 line.
    for (int i = 0; i < before; ++i) idMap.emplace(i, i);
    std::vector<int> taking;
    if (count < 1) {
        // Ids arrive in ascending order, so new dots are appended in id order. With 3 dots and ids
        // 3 and 7, id 7 becomes dot 4.
        for (const auto& [id, point] : points) {
            taking.push_back(id);
            if (id < before) continue;
            AddDotInGroup(morph, side, location, point.vx, point.vy, UndoDotsPaste);
            // The dot just added is the last one in Dots.
            idMap[id] = static_cast<int>(m.Dots.size()) - 1;
        }
    } else {
        int j = 0;
        for (const auto& [id, point] : points) {
            // The smallest ids take the targets in order; extra clipboard dots are ignored, and
            // extra targets stay where they are.
            if (j >= count) break;
            taking.push_back(id);
            // This replaces the identity entry for that id, so touching lines follow it to its
            // target.
            idMap[id] = dots[j++];
        }
    }
    PlaceDots(target, points, idMap, taking);
    // A line is added only when both of its ends map to a dot.
    for (const ClipboardLine& line : touching) {
        const auto a = idMap.find(line.dot1);
        const auto b = idMap.find(line.dot2);
        if (a != idMap.end() && b != idMap.end())
            AddLineInGroup(morph, side, location, a->second, b->second, UndoDotsPaste);
    }
    std::set<int> pasted;
    // The dot indices that were pasted; those below `before` already existed.
    for (int id : taking) pasted.insert(idMap[id]);
    std::set<int> existing;
    for (int dot : pasted)
        if (dot < before) existing.insert(dot);
    EditingState& s = Editing();
    // The pasted dots replace the selection, and the command records both the existing and the
    // pasted sets.
    if (select != 0) {
        ClearDotSelection();
        EnterFocusPicture(target.ref);
        s.DotSelection = pasted;
        PushUndo(MakeUndo<DotSelectionCommand>(morph, side, location, -1, -1, existing, pasted));
    } else if (!pasted.empty()) {
        EnterFocusPicture(target.ref);
        // Without selection, the highest pasted index becomes the active dot; activeBefore is the
        // highest existing one, or -1.
        s.ActiveDot = *pasted.rbegin();
        const int activeBefore = existing.empty() ? -1 : *existing.rbegin();
        PushUndo(MakeUndo<DotSelectionCommand>(morph, side, location, activeBefore, s.ActiveDot,
                                               std::set<int>{}, std::set<int>{}));
    }
    // The refresh happens inside the group, after every dot and line has been added.
    RefreshAfterPaste(m);
    CloseUndoGroup();
    // Editing state is pruned only after the undo group is closed.
    PruneEditingState();
    return 0;
}

int PasteLines(int morph, int side, int location, int count, const int* lines, int select) {
    PictureTarget target;
    const int result = CheckPicture(morph, side, location, target);
    if (result != 0) return result;
    Morph& m = *target.morph;
    Morph& head = m.GetLinkHead();
    // As in PasteDots, targets are checked only when given.
    if (count >= 1 && !ValidIndices(count, lines, static_cast<int>(head.Lines.size())))
        return BadIndex;
    const int dotLimit = DotLimit(target);
    // Every target line's ends must be valid dots before the clipboard is read, because their ends
    // receive the pasted positions.
    if (count >= 1)
        for (int j = 0; j < count; ++j) {
            const Line& line = head.Lines[lines[j]];
            if (line.Dot1 < 0 || line.Dot1 >= dotLimit || line.Dot2 < 0 || line.Dot2 >= dotLimit)
                return BadIndex;
        }
    XmlElement document;
    const XmlElement* root = ParseClipboard(document, "lines");
    if (root == nullptr) return BufferTooSmall;

    std::vector<ClipboardLine> elements;
    std::map<int, PastePoint> points;  // by id; the first position seen wins
    for (int i = 0; i < root->GetChildCount(); ++i) {
        // With targets, only as many line elements are read as there are targets.
        if (count >= 1 && static_cast<int>(elements.size()) >= count) break;
        const XmlElement& child = *root->GetChildAt(i);
        if (child.name != "line") continue;
        const std::optional<int> dot1 = ReadInt(child, "dot1");
        const std::optional<int> dot2 = ReadInt(child, "dot2");
        const std::optional<float> x1 = ReadFloat(child, "x1");
        const std::optional<float> y1 = ReadFloat(child, "y1");
        const std::optional<float> x2 = ReadFloat(child, "x2");
        const std::optional<float> y2 = ReadFloat(child, "y2");
        if (!dot1 || !dot2 || !x1 || !y1 || !x2 || !y2) return BufferTooSmall;
        // A line with a negative end is skipped and counts against no target.
        if (*dot1 < 0 || *dot2 < 0) continue;  // names no dot
        elements.push_back({*dot1, *dot2});
        // Each dot id takes the first position seen for it, from whichever end it appears at.
        if (points.count(*dot1) == 0) points.emplace(*dot1, ToViewPoint(target, *x1, *y1));
        if (points.count(*dot2) == 0) points.emplace(*dot2, ToViewPoint(target, *x2, *y2));
    }

    const int before = static_cast<int>(m.Dots.size());
    // As in PasteDots, the cap is checked only when dots will be added.
    if (count < 1 && !RoomForPastedDots(before, points)) return RefuseDotsPastCap();
    BeginUndoGroup(UndoLinesPaste);
    std::map<int, int> idMap;
    for (int i = 0; i < before; ++i) idMap.emplace(i, i);
    std::vector<int> taking;
    if (count < 1) {
        for (const auto& [id, point] : points) {
            taking.push_back(id);
            if (id < before) continue;
            AddDotInGroup(morph, side, location, point.vx, point.vy, UndoLinesPaste);
            idMap[id] = static_cast<int>(m.Dots.size()) - 1;
        }
    } else {
        // elements.size() never exceeds count, so lines[j] is valid. Element j maps its two ids
        // onto target line j's ends, and a later target overwrites an id shared with an earlier
        // one.
        for (size_t j = 0; j < elements.size(); ++j) {
            const Line& line = head.Lines[lines[j]];
            idMap[elements[j].dot1] = line.Dot1;
            idMap[elements[j].dot2] = line.Dot2;
        }
        // Every id seen is moved; all of them now have an entry in idMap.
        for (const auto& [id, point] : points) taking.push_back(id);
    }
    // Several ids mapped to one dot: the last position given wins, as each is set in turn.
    PlaceDots(target, points, idMap, taking);
    std::set<int> pasted;
    std::set<int> existing;
    // Lines are re-added even onto existing dots; the scan then collects every line joining a and
    // b, in either direction.
    for (const ClipboardLine& element : elements) {
        const int a = idMap[element.dot1];
        const int b = idMap[element.dot2];
        const int added = AddLineInGroup(morph, side, location, a, b, UndoLinesPaste);
        for (int i = 0; i < static_cast<int>(head.Lines.size()); ++i) {
            const Line& line = head.Lines[i];
            if ((line.Dot1 == a && line.Dot2 == b) || (line.Dot1 == b && line.Dot2 == a)) {
                pasted.insert(i);
                // A nonzero result from AddLineInGroup puts the matching lines into `existing`.
                if (added != 0) existing.insert(i);
            }
        }
    }
    EditingState& s = Editing();
    // Selection and the active line are handled as in PasteDots, but with line indices.
    if (select != 0) {
        ClearLineSelection();
        EnterFocusPicture(target.ref);
        s.LineSelection = pasted;
        PushUndo(MakeUndo<LineSelectionCommand>(morph, side, location, -1, -1, existing, pasted));
    } else if (!pasted.empty()) {
        EnterFocusPicture(target.ref);
        s.ActiveLine = *pasted.rbegin();
        const int activeBefore = existing.empty() ? -1 : *existing.rbegin();
        PushUndo(MakeUndo<LineSelectionCommand>(morph, side, location, activeBefore, s.ActiveLine,
                                                std::set<int>{}, std::set<int>{}));
    }
    // The refresh runs once, after all adds, before the undo group closes.
    RefreshAfterPaste(m);
    CloseUndoGroup();
    PruneEditingState();
    return 0;
}
