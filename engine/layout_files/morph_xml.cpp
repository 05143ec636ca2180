/*
 * Writes a morph's pictures, options, dots, lines and three key-frame maps as XML elements, and
 * reads them back into a Morph. Reading also accepts older forms: older dot-style and
 * triangle-scheme names, per-dot "points" children that become complete key frames, and per-dot
 * "delay" children that become DelayStart and DelayEnd. One KeyDotBudget is shared across the
 * read. CreateCompleteKeyFrames checks it before making frames, and ReadMorphXml deducts each
 * morph's CountNeededKeyDots at its end. Refusals are raised through ThrowEngineError. In a
 * composite morph, the first key frame's positions are zeroed both when it is written and by
 * ZeroCompositeKeyFrame.
 */
#include "engine/layout_files/morph_xml.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/engine_result.h"
#include "engine/core/rounding.h"
#include "engine/layout_files/layout_keywords.h"
#include "engine/model/dot_caps.h"
#include "engine/model/layout.h"
#include "engine/text/xml_reader.h"
#include "engine/text/xml_values.h"

namespace {

// ---- writing ------------------------------------------------------------------------------

std::string FormatPath(const std::string& path, const std::string& folder) {
    // A picture in the layout's own folder is written as the rest of its path after that folder.
    // ReadPicturePath puts the folder back in front of any path that has no folder part.
    const std::string pathFolder = GetPathFolder(path);
    if (pathFolder == folder)
        return QuoteXmlValue(std::string_view(path).substr(pathFolder.size()));
    return QuoteXmlValue(path);
}

bool BoundsAreWholeFrame(const MorphOptions& options, int side, int width, int height) {
    // The sums are done in long long, so an X2 or Y2 of INT_MAX cannot overflow. Bounds 0, 0, 319,
    // 239 in a 320 by 240 output count as the whole frame, and no element is written for them.
    return options.X1[side] == 0 && options.Y1[side] == 0 &&
           static_cast<long long>(options.X2[side]) + 1 == width &&
           static_cast<long long>(options.Y2[side]) + 1 == height;
}

void WriteBounds(std::string& out, const MorphOptions& options, int side, const char* name,
                 int indent) {
    XmlLineWriter(out, indent, name)
        .Attribute("x1", FormatXmlInt(options.X1[side]))
        .Attribute("y1", FormatXmlInt(options.Y1[side]))
        .Attribute("x2", FormatXmlInt(options.X2[side]))
        .Attribute("y2", FormatXmlInt(options.Y2[side]))
        .End();
}

void WriteKeyFrameMap(std::string& out, const KeyFrameMap& map, const char* name, int indent,
                      const KeyFrame* zeroed) {
    // An empty map writes nothing, not even its container element.
    if (map.empty()) return;
    XmlLineWriter(out, indent, name).Open();
    for (const auto& [location, keyFrame] : map) {
        // The composite frame to zero is found by address. A copy is zeroed so that the morph
        // itself is left unchanged.
        if (&keyFrame == zeroed) {
            KeyFrame copy(keyFrame);
            for (KeyDot& keyDot : copy.KeyDots) keyDot.X = keyDot.Y = keyDot.X2 = keyDot.Y2 = 0;
            WriteKeyFrameXml(out, copy, indent + 1);
        } else {
            WriteKeyFrameXml(out, keyFrame, indent + 1);
        }
    }
    WriteXmlEndTag(out, indent, name);
}

// ---- reading ------------------------------------------------------------------------------

// Older dot style names that set the style, the size and whether dots show in the pictures.
struct OlderDotStyle {
    const char* name;
    int style;
    int size;
    int inPictures;
};
// These names are checked before the current keywords, and each one sets the style, size and
// in-pictures flag together.
constexpr OlderDotStyle kOlderDotStyles[] = {
    {"invisible", ToInt(DotStyle::DotStyleSquare), 5, 0},
    {"smallsquare", ToInt(DotStyle::DotStyleSquare), 3, 1},
    {"smalldiamond", ToInt(DotStyle::DotStyleDiamond), 3, 1},
    {"smallsquareoutline", ToInt(DotStyle::DotStyleSquareOutline), 3, 1},
    {"smalldiamondoutline", ToInt(DotStyle::DotStyleDiamondOutline), 3, 1},
    {"point", ToInt(DotStyle::DotStyleSquare), 1, 1},
};

// Older triangle schemes: solid in a fixed colour.
struct OlderTriangleScheme {
    const char* name;
    int color;
};
constexpr OlderTriangleScheme kOlderTriangleSchemes[] = {
    {"dotdelay", 0xFF0000},
    {"black", 0x000000},
    {"white", 0xFFFFFF},
};

// Counts the key frames of the timeline and of both picture maps together, as the budget check in
// CreateCompleteKeyFrames needs.
size_t KeyFrameCount(const Morph& morph) {
    return morph.KeyFrames.size() + morph.PictureKeyFrames[0].size() +
           morph.PictureKeyFrames[1].size();
}

// Puts a point's position in as the key dot of dot `index` of a complete key frame.
void SetPointKeyDot(KeyFrame& keyFrame, size_t index, float x, float y) {
    // A dot index past the key frame's key dots is skipped without error.
    if (index >= keyFrame.KeyDots.size()) return;
    KeyDot keyDot;
    keyDot.X = x;
    keyDot.Y = y;
    keyFrame.KeyDots[index] = keyDot;
}

// The first child is the dot's start and the last its end. Interior child i lies at i * 100 / (n -
// 1) percent. In manual mode, children 1..n-2 become timeline key frames; with n = 4 they sit at
// 33.33 % and 66.67 %. In pics mode, children 1..n-1 become key frames on both picture sides, so
// the last one lands at 100 %. Fewer than three children, or any other type, leave the dot
// untouched.
void ReadOlderPoints(const XmlElement& points, Morph& morph, size_t index,
                     const KeyDotBudget& budget) {
    const int n = points.GetChildCount();
    if (n < 3) return;
    const std::string_view type = points.GetAttribute("type");
    const bool manual = type == "manual";
    if (!manual && type != "pics") return;
    const int last = manual ? n - 2 : n - 1;
    std::vector<int> locations;
    for (int i = 1; i <= last; ++i) {
        // The percent is computed in double and stored as a float before it becomes a location.
        const float percent = static_cast<float>(i * 100.0 / (n - 1));
        // A child not named "point" still takes up its percent slot but makes no key frame.
        locations.push_back(points.GetChildAt(i)->name == "point" ? PercentToLocation(percent)
                                                                  : NoLocation);
    }
    // Repeated locations may appear here; CreateCompleteKeyFrames keeps only one of each.
    std::vector<int> made;
    for (int location : locations)
        if (location != NoLocation) made.push_back(location);
    // Completing also gives a key frame made for an earlier dot the key dots of the dots read
    // since, so every point lands at its own dot's index.
    for (int side : manual ? std::vector<int>{MorphSide} : std::vector<int>{0, 1})
        CreateCompleteKeyFrames(morph, side, made, budget);

    for (int i = 1; i <= last; ++i) {
        const int location = locations[static_cast<size_t>(i - 1)];
        if (location == NoLocation) continue;
        const XmlElement& point = *points.GetChildAt(i);
        if (manual) {
            // FindKeyFrame cannot miss here, because every location in `made` either already
            // existed or was just created.
            SetPointKeyDot(*morph.FindKeyFrame(MorphSide, location), index,
                           ReadXmlFloat(point, "x1"), ReadXmlFloat(point, "y1"));
        } else {
            SetPointKeyDot(*morph.FindKeyFrame(0, location), index, ReadXmlFloat(point, "x1"),
                           ReadXmlFloat(point, "y1"));
            SetPointKeyDot(*morph.FindKeyFrame(1, location), index, ReadXmlFloat(point, "x2"),
                           ReadXmlFloat(point, "y2"));
        }
    }
    Dot& dot = morph.Dots[index];
    const XmlElement& start = *points.GetChildAt(0);
    const XmlElement& end = *points.GetChildAt(n - 1);
    dot.X[0] = ReadXmlFloat(start, "x1");
    dot.Y[0] = ReadXmlFloat(start, "y1");
    // In manual mode the dot's second end is the last point, while in pics mode it is the second
    // pair of the start point.
    if (manual) {
        dot.X[1] = ReadXmlFloat(end, "x1");
        dot.Y[1] = ReadXmlFloat(end, "y1");
    } else {
        dot.X[1] = ReadXmlFloat(start, "x2");
        dot.Y[1] = ReadXmlFloat(start, "y2");
    }
}

// Reads dot `index` of the morph (already appended); returns whether it had a "delay" child.
bool ReadDotXml(const XmlElement& element, Morph& morph, size_t index, KeyDotBudget& budget) {
    // Attributes that are absent leave the freshly appended dot's own values, except Style, which
    // always gets set and falls back to DotStyleAuto.
    Dot& dot = morph.Dots[index];
    dot.X[0] = ReadXmlFloat(element, "x1");
    dot.Y[0] = ReadXmlFloat(element, "y1");
    dot.X[1] = ReadXmlFloat(element, "x2");
    dot.Y[1] = ReadXmlFloat(element, "y2");
    if (element.HasAttribute("color")) dot.Color = ReadXmlColor(element, "color");
    if (element.HasAttribute("opacity")) dot.Opacity = ReadXmlInt(element, "opacity");
    dot.Style = ReadXmlKeyword(element, "style", DotStyleKeywords, ToInt(DotStyle::DotStyleAuto));
    if (element.HasAttribute("size")) dot.Size = ReadXmlInt(element, "size");
    if (const XmlElement* points = FindXmlChild(element, "points"))
        ReadOlderPoints(*points, morph, index, budget);
    // Delays are only noted here. ReadMorphXml collects them after every dot is read, so it can
    // give each dot a value.
    return element.HasChild("delay");
}

// When two keyframes share a location, the later one replaces the earlier one.
void ReadKeyFrameMap(const XmlElement& morphElement, const char* name, KeyFrameMap& map) {
    const XmlElement* container = FindXmlChild(morphElement, name);
    if (container == nullptr) return;
    for (const auto& child : container->children.values) {
        if (child->name != "keyframe") continue;
        KeyFrame keyFrame;
        ReadKeyFrameXml(*child, keyFrame);
        // The location is copied into a local before the frame is moved into the map.
        const int location = keyFrame.Location;
        map.insert_or_assign(location, std::move(keyFrame));
    }
}

std::string ReadPicturePath(const XmlElement& element, const char* name,
                            const std::string& folder) {
    std::string path = element.GetAttribute(name);
    // Only a non-empty path with no folder part gets the layout folder put in front; an empty path
    // stays empty.
    if (!path.empty() && GetPathFolder(path).empty()) path.insert(0, folder);
    return path;
}

}  // namespace

// ---- writers ----------------------------------------------------------------------------------

void WriteMorphXml(std::string& out, const Morph& morph, const std::string& folder, int outputWidth,
                   int outputHeight, int indent) {
    XmlLineWriter start(out, indent, "morph");
    // pic1 is left out for linked morphs and pic2 for warps, and the reader rebuilds both: it
    // clears pic1 for linked and copies pic1 into pic2 for a warp. A type is written only when it
    // differs from the reader's default of MorphTypeMorph.
    if (morph.Type != MorphTypeLinked)
        start.Attribute("pic1", FormatPath(morph.Pictures[0].PicturePath, folder));
    if (morph.Type != MorphTypeWarp)
        start.Attribute("pic2", FormatPath(morph.Pictures[1].PicturePath, folder));
    if (morph.Type != MorphTypeMorph)
        start.Attribute("type", FormatXmlKeyword(KeywordAt(MorphTypeKeywords, morph.Type)));
    start.Open();

    // The output size is passed down so that bounds covering the whole frame can be left out.
    WriteMorphOptionsXml(out, morph.Options, outputWidth, outputHeight, indent + 1);
    if (!morph.Dots.empty()) {
        XmlLineWriter(out, indent + 1, "dots").Open();
        for (const Dot& dot : morph.Dots) WriteDotXml(out, dot, indent + 2);
        WriteXmlEndTag(out, indent + 1, "dots");
    }
    if (!morph.Lines.empty()) {
        XmlLineWriter(out, indent + 1, "lines").Open();
        for (const Line& line : morph.Lines) WriteLineXml(out, line, indent + 2);
        WriteXmlEndTag(out, indent + 1, "lines");
    }
    // Only a composite morph with a timeline key frame gets one frame zeroed: the first in map
    // order.
    const KeyFrame* zeroed = nullptr;
    if (morph.Type == MorphTypeComposite && !morph.KeyFrames.empty())
        zeroed = &morph.KeyFrames.begin()->second;
    WriteKeyFrameMap(out, morph.KeyFrames, "keyframes", indent + 1, zeroed);
    WriteKeyFrameMap(out, morph.PictureKeyFrames[0], "keyframes_pic1", indent + 1, nullptr);
    WriteKeyFrameMap(out, morph.PictureKeyFrames[1], "keyframes_pic2", indent + 1, nullptr);
    WriteXmlEndTag(out, indent, "morph");
}

void WriteMorphOptionsXml(std::string& out, const MorphOptions& o, int outputWidth,
                          int outputHeight, int indent) {
    XmlLineWriter(out, indent, "options").Open();
    const int level = indent + 1;
    {
        XmlLineWriter frames(out, level, "frames");
        frames.Attribute("morph", FormatXmlInt(o.Frames));
        // Hold frames are written only when at least one of them is positive.
        if (o.HoldFrames[0] > 0 || o.HoldFrames[1] > 0) {
            frames.Attribute("pic1", FormatXmlInt(o.HoldFrames[0]))
                .Attribute("pic2", FormatXmlInt(o.HoldFrames[1]));
        }
        frames.End();
    }
    // The draw element is left out when both pictures are drawn and no dots, lines or triangles
    // are; the reader then keeps the values from SetDefaults.
    if (o.DrawPicture[0] == 0 || o.DrawPicture[1] == 0 || o.DrawDots > 0 || o.DrawLines > 0 ||
        o.DrawTriangles > 0) {
        XmlLineWriter(out, level, "draw")
            .Attribute("pic1", FormatXmlInt(o.DrawPicture[0]))
            .Attribute("pic2", FormatXmlInt(o.DrawPicture[1]))
            .Attribute("dots", FormatXmlInt(o.DrawDots))
            .Attribute("lines", FormatXmlInt(o.DrawLines))
            .Attribute("tris", FormatXmlInt(o.DrawTriangles))
            .End();
    }
    XmlLineWriter(out, level, "smooth").Attribute("value", FormatXmlInt(o.Smooth)).End();
    XmlLineWriter(out, level, "background")
        .Attribute("color", FormatXmlColor(o.BackgroundColor))
        .End();
    XmlLineWriter(out, level, "drawdots")
        .Attribute("scheme", FormatXmlKeyword(KeywordAt(DotColorSchemeKeywords, o.DotScheme)))
        .Attribute("color", FormatXmlColor(o.DotColor))
        .Attribute("opacity", FormatXmlInt(o.DotOpacity))
        .Attribute("style", FormatXmlKeyword(KeywordAt(DotStyleKeywords, o.DotStyle)))
        .Attribute("size", FormatXmlInt(o.DotSize))
        .Attribute("inpics", FormatXmlInt(o.DotsInPictures))
        .End();
    XmlLineWriter(out, level, "drawlines")
        .Attribute("scheme", FormatXmlKeyword(KeywordAt(LineColorSchemeKeywords, o.LineScheme)))
        .Attribute("color", FormatXmlColor(o.LineColor))
        .Attribute("opacity", FormatXmlInt(o.LineOpacity))
        .Attribute("size", FormatXmlInt(o.LineSize))
        .Attribute("inpics", FormatXmlInt(o.LinesInPictures))
        .End();
    XmlLineWriter(out, level, "drawtris")
        .Attribute("scheme", FormatXmlKeyword(KeywordAt(LineColorSchemeKeywords, o.TriangleScheme)))
        .Attribute("color", FormatXmlColor(o.TriangleColor))
        .Attribute("opacity", FormatXmlInt(o.TriangleOpacity))
        .Attribute("size", FormatXmlInt(o.TriangleSize))
        .Attribute("inpics", FormatXmlInt(o.TrianglesInPictures))
        .End();
    if (o.HideCornerDots > 0) {
        XmlLineWriter(out, level, "hide_corner_dots")
            .Attribute("value", FormatXmlInt(o.HideCornerDots))
            .End();
    }
    if (o.MovieStartTime[0] != 0) {
        XmlLineWriter(out, level, "input_movie1")
            .Attribute("starttime", FormatXmlFloat(o.MovieStartTime[0]))
            .End();
    }
    if (o.MovieStartTime[1] != 0) {
        XmlLineWriter(out, level, "input_movie2")
            .Attribute("starttime", FormatXmlFloat(o.MovieStartTime[1]))
            .End();
    }
    // The composite amount is written only when it is not 50.
    if (o.CompositeAmount != 50) {
        XmlLineWriter(out, level, "composite")
            .Attribute("value", FormatXmlFloat(o.CompositeAmount))
            .End();
    }
    // "boundries" is how the file has always spelled it.
    if (!BoundsAreWholeFrame(o, 0, outputWidth, outputHeight))
        WriteBounds(out, o, 0, "pic1_boundries", level);
    if (!BoundsAreWholeFrame(o, 1, outputWidth, outputHeight))
        WriteBounds(out, o, 1, "pic2_boundries", level);
    // The dot border is written only when either of its sides is non-zero.
    if (o.DotBorder[0] != 0 || o.DotBorder[1] != 0) {
        XmlLineWriter(out, level, "dotborder")
            .Attribute("pic1", FormatXmlInt(o.DotBorder[0]))
            .Attribute("pic2", FormatXmlInt(o.DotBorder[1]))
            .End();
    }
    WriteXmlEndTag(out, indent, "options");
}

void WriteDotXml(std::string& out, const Dot& dot, int indent) {
    XmlLineWriter line(out, indent, "dot");
    line.Attribute("x1", FormatXmlFloat(dot.X[0]))
        .Attribute("y1", FormatXmlFloat(dot.Y[0]))
        .Attribute("x2", FormatXmlFloat(dot.X[1]))
        .Attribute("y2", FormatXmlFloat(dot.Y[1]));
    // A value of -1 marks an unset attribute, which is left out. ReadLineXml turns an absent
    // colour, opacity or size back into -1.
    if (dot.Color != -1) line.Attribute("color", FormatXmlColor(dot.Color));
    if (dot.Opacity != -1) line.Attribute("opacity", FormatXmlInt(dot.Opacity));
    if (dot.Style != -1)
        line.Attribute("style", FormatXmlKeyword(KeywordAt(DotStyleKeywords, dot.Style)));
    if (dot.Size != -1) line.Attribute("size", FormatXmlInt(dot.Size));
    line.End();
}

void WriteLineXml(std::string& out, const Line& line, int indent) {
    XmlLineWriter element(out, indent, "line");
    element.Attribute("dot1", FormatXmlInt(line.Dot1)).Attribute("dot2", FormatXmlInt(line.Dot2));
    if (line.Color != -1) element.Attribute("color", FormatXmlColor(line.Color));
    if (line.Opacity != -1) element.Attribute("opacity", FormatXmlInt(line.Opacity));
    if (line.Size != -1) element.Attribute("size", FormatXmlInt(line.Size));
    element.End();
}

void WriteKeyFrameXml(std::string& out, const KeyFrame& keyFrame, int indent) {
    // Locations are stored in hundredths of a percent: 3333 is written as 33.33, and
    // ReadKeyFrameXml rounds 33.33 * 100 back to 3333.
    XmlLineWriter(out, indent, "keyframe")
        .Attribute("location", FormatXmlFloat(static_cast<float>(keyFrame.Location * 0.01)))
        .Open();
    for (const KeyDot& keyDot : keyFrame.KeyDots) WriteKeyDotXml(out, keyDot, indent + 1);
    WriteXmlEndTag(out, indent, "keyframe");
}

void WriteKeyDotXml(std::string& out, const KeyDot& keyDot, int indent) {
    XmlLineWriter line(out, indent, "keydot");
    line.Attribute("x", FormatXmlFloat(keyDot.X)).Attribute("y", FormatXmlFloat(keyDot.Y));
    // X2 and Y2 are written only for spline paths. The type is left out for line paths, which is
    // the reader's default.
    if (keyDot.Path == ToInt(KeyDotPath::KeyDotPathSpline)) {
        line.Attribute("x2", FormatXmlFloat(keyDot.X2)).Attribute("y2", FormatXmlFloat(keyDot.Y2));
    }
    if (keyDot.Path != ToInt(KeyDotPath::KeyDotPathLine))
        line.Attribute("type", FormatXmlKeyword(KeywordAt(KeyDotPathKeywords, keyDot.Path)));
    // Fade is written only together with a fade type. When it is absent, the reader sets fade to
    // 50 and the type to none.
    if (keyDot.FadeType != ToInt(FadeType::FadeTypeNone)) {
        line.Attribute("fade", FormatXmlFloat(keyDot.Fade))
            .Attribute("fadetype", FormatXmlKeyword(KeywordAt(FadeTypeKeywords, keyDot.FadeType)));
    }
    line.End();
}

// Applies to the model the same zeroing that WriteMorphXml applies to the copy it writes.
void ZeroCompositeKeyFrame(Morph& morph) {
    if (morph.Type != MorphTypeComposite || morph.KeyFrames.empty()) return;
    for (KeyDot& keyDot : morph.KeyFrames.begin()->second.KeyDots)
        keyDot.X = keyDot.Y = keyDot.X2 = keyDot.Y2 = 0;
}

// ---- readers ----------------------------------------------------------------------------------

void CreateCompleteKeyFrames(Morph& morph, int side, const std::vector<int>& locations,
                             const KeyDotBudget& budget) {
    // KeyFramesOf picks the map: MorphSide gives the timeline, and 0 or 1 gives a picture side.
    KeyFrameMap& map = morph.KeyFramesOf(side);
    // Only locations not yet in the map count as new, and the set drops repeated ones.
    std::set<int> fresh;
    for (int location : locations)
        if (map.find(location) == map.end()) fresh.insert(location);
    // The check runs before anything is made. All existing key frames plus the new ones, times the
    // dot count, must fit within the remaining budget: with 2 dots, 1 existing and 2 new frames, 6
    // key dots are needed. This only checks the budget; ReadMorphXml takes from it later.
    const long long keyFrames = static_cast<long long>(KeyFrameCount(morph) + fresh.size());
    if (keyFrames * static_cast<long long>(morph.Dots.size()) > budget.remaining)
        ThrowEngineError(RefuseLayoutPastKeyDotCap());
    // Each one as Morph::GetOrCreateKeyFrame makes it, but completed together.
    for (int location : fresh) {
        map[location].Location = location;
        // New timeline frames get the picture zoom at 100 %, while picture-side frames get none.
        if (&map == &morph.KeyFrames) morph.ApplyPictureZoom(MorphSide, location, 100.0f);
    }
    // CompleteKeyFrames runs once, after all new frames exist, and not once per frame.
    morph.CompleteKeyFrames();
}

void KeyDotBudget::Take(long long count) {
    // A negative count or one above what remains is refused; otherwise the count is subtracted.
    if (count < 0 || count > remaining) ThrowEngineError(RefuseLayoutPastKeyDotCap());
    remaining -= count;
}

long long CountNeededKeyDots(const Morph& morph) {
    // Each key frame counts the larger of its own key dots and the morph's dots. For example, 3
    // dots and one frame of 5 key dots need 5.
    const long long dots = static_cast<long long>(morph.Dots.size());
    long long total = 0;
    for (int side : {MorphSide, 0, 1}) {
        for (const auto& [location, keyFrame] : morph.KeyFramesOf(side))
            total += std::max(static_cast<long long>(keyFrame.KeyDots.size()), dots);
    }
    // Validation turns each distinct delay start and end strictly inside the timeline into a
    // key frame of its own.
    if (!morph.DelayStart.empty() && morph.KeyFrames.empty()) {
        std::set<int> locations;
        for (const std::vector<float>* delays : {&morph.DelayStart, &morph.DelayEnd}) {
            for (float percent : *delays) {
                // Percent times 100 is rounded half up: 20 becomes 2000 and 60.5 becomes 6050.
                // Locations 0 and 10000, which are 0 % and 100 %, are left out.
                const double location = std::trunc(percent * 100.0 + 0.5);
                if (location > 0 && location < 10000) locations.insert(static_cast<int>(location));
            }
        }
        // With 2 dots and delay locations 2000 and 6050, this adds 2 * 2 = 4 key dots.
        total += static_cast<long long>(locations.size()) * dots;
    }
    return total;
}

bool ReadMorphXml(const XmlElement& element, Morph& morph, const std::string& folder,
                  KeyDotBudget& budget) {
    // The delays are emptied here along with the rest, so a reused Morph keeps none of its old
    // ones.
    morph.Clear();
    morph.DelayStart.clear();
    morph.DelayEnd.clear();
    morph.Pictures[0].PicturePath = ReadPicturePath(element, "pic1", folder);
    morph.Pictures[1].PicturePath = ReadPicturePath(element, "pic2", folder);
    morph.Type = ReadXmlKeyword(element, "type", MorphTypeKeywords, MorphTypeMorph);
    // A linked morph has no first picture, and a warp uses its first picture for both sides.
    if (morph.Type == MorphTypeLinked) morph.Pictures[0].PicturePath.clear();
    if (morph.Type == MorphTypeWarp) morph.Pictures[1].PicturePath = morph.Pictures[0].PicturePath;

    // Options can change the type to a warp when the background is transparent and a picture is
    // hidden; the picture paths above are not set again after that.
    if (const XmlElement* options = FindXmlChild(element, "options"))
        ReadMorphOptionsXml(*options, morph.Options, morph.Type);

    bool anyDelay = false;
    const XmlElement* dots = FindXmlChild(element, "dots");
    if (dots != nullptr) {
        for (const auto& child : dots->children.values) {
            if (child->name != "dot") continue;
            // The cap is checked before each append, so a morph never holds more than
            // MaxDotsPerMorph dots.
            if (morph.Dots.size() >= static_cast<size_t>(MaxDotsPerMorph))
                ThrowEngineError(RefuseMorphPastDotCap());
            morph.Dots.emplace_back();
            anyDelay |= ReadDotXml(*child, morph, morph.Dots.size() - 1, budget);
        }
    }
    if (const XmlElement* lines = FindXmlChild(element, "lines")) {
        for (const auto& child : lines->children.values) {
            if (child->name != "line") continue;
            ReadLineXml(*child, morph.Lines.emplace_back());
        }
    }
    ReadKeyFrameMap(element, "keyframes", morph.KeyFrames);
    ReadKeyFrameMap(element, "keyframes_pic1", morph.PictureKeyFrames[0]);
    ReadKeyFrameMap(element, "keyframes_pic2", morph.PictureKeyFrames[1]);
    // Validation turns key dots beyond the dots into dots of their own.
    for (int side : {MorphSide, 0, 1})
        for (const auto& [location, keyFrame] : morph.KeyFramesOf(side))
            if (keyFrame.KeyDots.size() > static_cast<size_t>(MaxDotsPerMorph))
                ThrowEngineError(RefuseMorphPastDotCap());

    // Delays are kept only when there are no timeline key frames, including frames made from older
    // points. A dot without a delay gets 0 to 100, so both vectors always match the dot count.
    // When anyDelay is set, dots is non-null, because the dots loop is the only place that sets
    // it.
    if (anyDelay && morph.KeyFrames.empty()) {
        for (const auto& child : dots->children.values) {
            if (child->name != "dot") continue;
            if (const XmlElement* delay = FindXmlChild(*child, "delay")) {
                morph.DelayStart.push_back(ReadXmlFloat(*delay, "start"));
                morph.DelayEnd.push_back(ReadXmlFloat(*delay, "end"));
            } else {
                morph.DelayStart.push_back(0.0f);
                morph.DelayEnd.push_back(100.0f);
            }
        }
    }
    // Takes this morph's whole need from the shared budget, or throws. In the shown code, the only
    // other way out is an exception.
    budget.Take(CountNeededKeyDots(morph));
    return true;
}

void ReadMorphOptionsXml(const XmlElement& element, MorphOptions& o, int& morphType) {
    // Defaults come first, so any element that is absent leaves its value at the default.
    o.SetDefaults();
    if (const XmlElement* e = FindXmlChild(element, "frames")) {
        if (e->HasAttribute("morph")) o.Frames = ReadXmlInt(*e, "morph");
        // The hold frames are read whether or not their attributes are present.
        o.HoldFrames[0] = ReadXmlInt(*e, "pic1");
        o.HoldFrames[1] = ReadXmlInt(*e, "pic2");
    }
    if (const XmlElement* e = FindXmlChild(element, "draw")) {
        o.DrawPicture[0] = ReadXmlInt(*e, "pic1");
        o.DrawPicture[1] = ReadXmlInt(*e, "pic2");
        o.DrawDots = ReadXmlInt(*e, "dots");
        o.DrawLines = ReadXmlInt(*e, "lines");
        o.DrawTriangles = ReadXmlInt(*e, "tris");
    }
    if (const XmlElement* e = FindXmlChild(element, "smooth")) o.Smooth = ReadXmlInt(*e, "value");
    if (const XmlElement* e = FindXmlChild(element, "background")) {
        if (e->HasAttribute("color")) o.BackgroundColor = ReadXmlColor(*e, "color");
        const int transparency =
            ReadXmlKeyword(*e, "transparency", BackgroundTransparencyKeywords, 0);
        // A transparent background with either picture hidden turns the morph into a warp through
        // morphType.
        if (transparency != 0 && (o.DrawPicture[0] == 0 || o.DrawPicture[1] == 0))
            morphType = MorphTypeWarp;
    }
    if (const XmlElement* e = FindXmlChild(element, "drawdots")) {
        o.DotScheme = ReadXmlKeyword(*e, "scheme", DotColorSchemeKeywords,
                                     ToInt(DotColorScheme::DotScheme8Colors));
        if (e->HasAttribute("color")) o.DotColor = ReadXmlColor(*e, "color");
        if (e->HasAttribute("opacity")) o.DotOpacity = ReadXmlInt(*e, "opacity");
        const std::string_view style = e->GetAttribute("style");
        const auto older = std::find_if(std::begin(kOlderDotStyles), std::end(kOlderDotStyles),
                                        [&](const OlderDotStyle& s) { return style == s.name; });
        if (older != std::end(kOlderDotStyles)) {
            o.DotStyle = older->style;
            o.DotSize = older->size;
            o.DotsInPictures = older->inPictures;
        } else {
            // The current names fall back to DotStyleSquare, unlike a dot's own style, which falls
            // back to DotStyleAuto.
            o.DotStyle = LookupKeyword(style, DotStyleKeywords, ToInt(DotStyle::DotStyleSquare));
            o.DotSize = ReadXmlInt(*e, "size");
            if (e->HasAttribute("inpics")) o.DotsInPictures = ReadXmlInt(*e, "inpics");
        }
    }
    if (const XmlElement* e = FindXmlChild(element, "drawlines")) {
        o.LineScheme = ReadXmlKeyword(*e, "scheme", LineColorSchemeKeywords,
                                      ToInt(LineColorScheme::LineSchemeSolid));
        if (e->HasAttribute("color")) o.LineColor = ReadXmlColor(*e, "color");
        if (e->HasAttribute("opacity")) o.LineOpacity = ReadXmlInt(*e, "opacity");
        o.LineSize = ReadXmlInt(*e, "size");
        if (e->HasAttribute("inpics")) o.LinesInPictures = ReadXmlInt(*e, "inpics");
    }
    if (const XmlElement* e = FindXmlChild(element, "drawtris")) {
        const std::string_view scheme = e->GetAttribute("scheme");
        const auto older =
            std::find_if(std::begin(kOlderTriangleSchemes), std::end(kOlderTriangleSchemes),
                         [&](const OlderTriangleScheme& s) { return scheme == s.name; });
        // An older scheme name means solid triangles in that name's fixed colour; otherwise the
        // colour comes from the attribute.
        if (older != std::end(kOlderTriangleSchemes)) {
            o.TriangleScheme = ToInt(LineColorScheme::LineSchemeSolid);
            o.TriangleColor = older->color;
        } else {
            o.TriangleScheme = LookupKeyword(scheme, LineColorSchemeKeywords,
                                             ToInt(LineColorScheme::LineSchemeSolid));
            o.TriangleColor = ReadXmlColor(*e, "color");
        }
        if (e->HasAttribute("opacity")) o.TriangleOpacity = ReadXmlInt(*e, "opacity");
        o.TriangleSize = ReadXmlInt(*e, "size");
        o.TrianglesInPictures = ReadXmlInt(*e, "inpics");
    }
    if (const XmlElement* e = FindXmlChild(element, "hide_corner_dots"))
        o.HideCornerDots = ReadXmlInt(*e, "value");
    if (const XmlElement* e = FindXmlChild(element, "input_movie1"))
        o.MovieStartTime[0] = ReadXmlFloat(*e, "starttime");
    if (const XmlElement* e = FindXmlChild(element, "input_movie2"))
        o.MovieStartTime[1] = ReadXmlFloat(*e, "starttime");
    if (const XmlElement* e = FindXmlChild(element, "composite"))
        o.CompositeAmount = ReadXmlFloat(*e, "value");
    // The misspelled names match the ones WriteMorphOptionsXml writes.
    const char* boundsNames[2] = {"pic1_boundries", "pic2_boundries"};
    for (int side = 0; side < 2; ++side) {
        if (const XmlElement* e = FindXmlChild(element, boundsNames[side])) {
            o.X1[side] = ReadXmlInt(*e, "x1");
            o.Y1[side] = ReadXmlInt(*e, "y1");
            o.X2[side] = ReadXmlInt(*e, "x2");
            o.Y2[side] = ReadXmlInt(*e, "y2");
        }
    }
    if (const XmlElement* e = FindXmlChild(element, "dotborder")) {
        o.DotBorder[0] = ReadXmlInt(*e, "pic1");
        o.DotBorder[1] = ReadXmlInt(*e, "pic2");
    }
}

void ReadLineXml(const XmlElement& element, Line& line) {
    line.Dot1 = ReadXmlInt(element, "dot1");
    line.Dot2 = ReadXmlInt(element, "dot2");
    line.Color = element.HasAttribute("color") ? ReadXmlColor(element, "color") : -1;
    line.Opacity = element.HasAttribute("opacity") ? ReadXmlInt(element, "opacity") : -1;
    line.Size = element.HasAttribute("size") ? ReadXmlInt(element, "size") : -1;
}

void ReadKeyFrameXml(const XmlElement& element, KeyFrame& keyFrame) {
    keyFrame.Reset();
    keyFrame.KeyDots.clear();
    if (element.HasAttribute("location")) {
        // Any finite float fits after the clamp; validation moves what lies outside 0..10000.
        const double location = std::trunc(ReadXmlFloat(element, "location") * 100.0 + 0.5);
        keyFrame.Location = static_cast<int>(std::clamp(location, -2147483648.0, 2147483647.0));
    }
    for (const auto& child : element.children.values) {
        if (child->name != "keydot") continue;
        ReadKeyDotXml(*child, keyFrame.KeyDots.emplace_back());
    }
}

void ReadKeyDotXml(const XmlElement& element, KeyDot& keyDot) {
    keyDot.X = ReadXmlFloat(element, "x");
    keyDot.Y = ReadXmlFloat(element, "y");
    keyDot.X2 = ReadXmlFloat(element, "x2");
    keyDot.Y2 = ReadXmlFloat(element, "y2");
    keyDot.Path =
        ReadXmlKeyword(element, "type", KeyDotPathKeywords, ToInt(KeyDotPath::KeyDotPathLine));
    // With no fade attribute, the fade defaults to 50, which matches the writer leaving it out
    // when there is no fade type.
    keyDot.Fade = element.HasAttribute("fade") ? ReadXmlFloat(element, "fade") : 50.0f;
    keyDot.FadeType =
        ReadXmlKeyword(element, "fadetype", FadeTypeKeywords, ToInt(FadeType::FadeTypeNone));
}
