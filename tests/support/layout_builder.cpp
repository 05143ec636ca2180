/*
 * Implements the test layout builder and the deep-compare and invariant assertions declared with
 * it. LayoutBuilder owns a Layout until Build moves it out, so Build must be the last call; every
 * Add call edits the morph added last, and BuildTimedLayout drives it to set each morph's holds
 * and frame count. The comparisons pass one Differ through nested Compare functions, each naming
 * fields with a dotted path such as morphs[1].Dots[0].X, so the assertion reports only the first
 * mismatch. LayoutInvariantsHold walks the morphs in order, tracking link groups to check dot
 * counts, key frames, lines and mesh lengths.
 */
#include "tests/support/layout_builder.h"

#include <sstream>
#include <string>

// Only the output size is set here; every other setting keeps the Layout's own defaults.
LayoutBuilder::LayoutBuilder(int width, int height) : m_layout(std::make_unique<Layout>()) {
    m_layout->settings.width = width;
    m_layout->settings.height = height;
}

std::unique_ptr<Layout> BuildTimedLayout(const std::vector<TimedMorph>& morphs, int width,
                                         int height) {
    LayoutBuilder builder(width, height);
    for (const TimedMorph& morph : morphs) {
        builder.AddMorph(morph.type);
        // These are set after AddMorph, so they win: for a composite, the Frames of 1 that
        // AddMorph forces is replaced by morph.frames. HoldFrames[0] takes the start hold and
        // HoldFrames[1] the end hold.
        builder.CurrentOptions().HoldFrames[0] = morph.startHold;
        builder.CurrentOptions().Frames = morph.frames;
        builder.CurrentOptions().HoldFrames[1] = morph.endHold;
    }
    return builder.Build();
}

LayoutBuilder& LayoutBuilder::AddMorph(int type) {
    // The morph is created with this layout as its owner, which LayoutInvariantsHold checks.
    auto morph = std::make_unique<Morph>(m_layout.get());
    morph->Type = type;
    // A composite starts with a single transition frame.
    if (type == MorphTypeComposite) morph->Options.Frames = 1;
    m_layout->morphs.push_back(std::move(morph));
    // Clearing the current key frame means AddKeyFrame must come before any AddKeyDot for this
    // morph, so key dots never land in an earlier morph's frame.
    m_keyFrame = nullptr;
    return *this;
}

LayoutBuilder& LayoutBuilder::AddDot(float x0, float y0, float x1, float y1) {
    Dot dot;
    // Index 0 of X and Y holds the position in the first picture and index 1 the position in the
    // second.
    dot.X[0] = x0;
    dot.Y[0] = y0;
    dot.X[1] = x1;
    dot.Y[1] = y1;
    CurrentMorph().Dots.push_back(dot);
    return *this;
}

LayoutBuilder& LayoutBuilder::AddLine(int dot1, int dot2) {
    // Dot indices are not checked here, so a line may name a dot added later; LayoutInvariantsHold
    // reports lines that are out of range, join a dot to itself or repeat another line.
    Line line;
    line.Dot1 = dot1;
    line.Dot2 = dot2;
    CurrentMorph().Lines.push_back(line);
    return *this;
}

LayoutBuilder& LayoutBuilder::AddKeyFrame(int location, int side) {
    // Indexing the side's key frame map reuses a frame already at that location, so its key dots
    // stay and later AddKeyDot calls append to them.
    KeyFrame& keyFrame = CurrentMorph().KeyFramesOf(side)[location];
    keyFrame.Location = location;
    // Kept for AddKeyDot until the next AddMorph.
    m_keyFrame = &keyFrame;
    return *this;
}

LayoutBuilder& LayoutBuilder::AddKeyDot(float x, float y, float fade, int fadeType) {
    KeyDot keyDot;
    keyDot.X = x;
    keyDot.Y = y;
    keyDot.Fade = fade;
    keyDot.FadeType = fadeType;
    // Key dots pair with dots by order, so one call per dot, in dot order, gives the frame the
    // count LayoutInvariantsHold expects.
    m_keyFrame->KeyDots.push_back(keyDot);
    return *this;
}

LayoutBuilder& LayoutBuilder::AddBitmap(int side, int width, int height) {
    // Side is the index into Pictures (0 or 1); any earlier bitmap on that side is replaced.
    // Bitmaps take no part in LayoutsDeepEqual.
    CurrentMorph().Pictures[side].Bitmap = AllocateBitmap32(width, height);
    return *this;
}

namespace {

// Collects the first difference found; later checks are skipped once one is found.
class Differ {
public:
    template <typename T>
    void Check(const std::string& what, const T& expected, const T& actual) {
        // Values are compared with ==, so floats must match exactly.
        if (!m_message.empty() || expected == actual) return;
        std::ostringstream out;
        // Nine significant digits print two different floats as two different numbers, so the
        // message never shows equal-looking values.
        out.precision(9);
        out << what << ": expected " << expected << ", actual " << actual;
        m_message = out.str();
    }
    void Fail(const std::string& text) {
        if (m_message.empty()) m_message = text;
    }
    bool Failed() const { return !m_message.empty(); }
    ::testing::AssertionResult Result() const {
        if (m_message.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << m_message;
    }

private:
    std::string m_message;
};

// Index("morphs", 2) gives "morphs[2]", the path segment used in failure messages.
std::string Index(const std::string& prefix, size_t i) {
    return prefix + "[" + std::to_string(i) + "]";
}

void CompareMeshPoints(Differ& d, const std::string& where, const MeshPointList& e,
                       const MeshPointList& a) {
    // The size is checked first; a mismatch sets Failed, which stops the loop before it can index
    // past the end of the shorter list.
    d.Check(where + ".MeshPoints.size", e.size(), a.size());
    for (size_t i = 0; i < e.size() && !d.Failed(); ++i) {
        d.Check(Index(where + ".MeshPoints", i) + ".X", e[i].X, a[i].X);
        d.Check(Index(where + ".MeshPoints", i) + ".Y", e[i].Y, a[i].Y);
        d.Check(Index(where + ".MeshPoints", i) + ".Flags", e[i].Flags, a[i].Flags);
    }
}

void CompareKeyFrames(Differ& d, const std::string& where, const KeyFrameMap& e,
                      const KeyFrameMap& a, bool compareMesh) {
    d.Check(where + ".size", e.size(), a.size());
    auto ie = e.begin();
    auto ia = a.begin();
    // Walks both maps side by side in iteration order, pairing their n-th entries; a missing or
    // extra location shows up as a size or location mismatch.
    for (; ie != e.end() && ia != a.end() && !d.Failed(); ++ie, ++ia) {
        // The label uses the expected frame's location, for example KeyFrames[2500].
        const std::string at = Index(where, static_cast<size_t>(ie->first));
        d.Check(where + " location", ie->first, ia->first);
        const KeyFrame& ke = ie->second;
        const KeyFrame& ka = ia->second;
        d.Check(at + ".Location", ke.Location, ka.Location);
        d.Check(at + ".KeyDots.size", ke.KeyDots.size(), ka.KeyDots.size());
        for (size_t i = 0; i < ke.KeyDots.size() && !d.Failed(); ++i) {
            const KeyDot& x = ke.KeyDots[i];
            const KeyDot& y = ka.KeyDots[i];
            const std::string k = Index(at + ".KeyDots", i);
            d.Check(k + ".X", x.X, y.X);
            d.Check(k + ".Y", x.Y, y.Y);
            d.Check(k + ".X2", x.X2, y.X2);
            d.Check(k + ".Y2", x.Y2, y.Y2);
            d.Check(k + ".Path", x.Path, y.Path);
            d.Check(k + ".Fade", x.Fade, y.Fade);
            d.Check(k + ".FadeType", x.FadeType, y.FadeType);
        }
        d.Check(at + ".Zoom", ke.Zoom, ka.Zoom);
        d.Check(at + ".ZoomedWidth", ke.ZoomedWidth, ka.ZoomedWidth);
        d.Check(at + ".ZoomedHeight", ke.ZoomedHeight, ka.ZoomedHeight);
        d.Check(at + ".ZoomedBorder", ke.ZoomedBorder, ka.ZoomedBorder);
        if (compareMesh) CompareMeshPoints(d, at, ke.MeshPoints, ka.MeshPoints);
    }
}

void CompareMorphs(Differ& d, const std::string& m, const Morph& e, const Morph& a,
                   bool compareMesh) {
    d.Check(m + ".Type", e.Type, a.Type);
    for (size_t s = 0; s < 2; ++s) {
        const MorphPicture& pe = e.Pictures[s];
        const MorphPicture& pa = a.Pictures[s];
        const std::string p = Index(m + ".Pictures", s);
        d.Check(p + ".PicturePath", pe.PicturePath, pa.PicturePath);
        d.Check(p + ".Zoom", pe.Zoom, pa.Zoom);
        d.Check(p + ".ZoomedWidth", pe.ZoomedWidth, pa.ZoomedWidth);
        d.Check(p + ".ZoomedHeight", pe.ZoomedHeight, pa.ZoomedHeight);
        d.Check(p + ".ZoomedBorder", pe.ZoomedBorder, pa.ZoomedBorder);
        // Converted to int so the message prints a number.
        d.Check(p + ".IsMovie", int{pe.IsMovie}, int{pa.IsMovie});
        d.Check(p + ".MovieWidth", pe.MovieWidth, pa.MovieWidth);
        d.Check(p + ".MovieHeight", pe.MovieHeight, pa.MovieHeight);
        d.Check(p + ".MovieDuration", pe.MovieDuration, pa.MovieDuration);
        d.Check(p + ".MovieTime", pe.MovieTime, pa.MovieTime);
        if (compareMesh) CompareMeshPoints(d, p, pe.MeshPoints, pa.MeshPoints);
    }
    // Every option id is read through the getter of its kind, so float options compare as floats
    // and all others as ints.
    for (int id = 0; id < MorphOptionIdCount; ++id) {
        const std::string o = m + ".Options[id " + std::to_string(id) + "]";
        if (IsFloatMorphOption(id))
            d.Check(o, e.Options.GetFloat(id), a.Options.GetFloat(id));
        else
            d.Check(o, e.Options.GetInt(id), a.Options.GetInt(id));
    }
    // The per-side picture bounds are compared separately from the option ids.
    for (size_t s = 0; s < 2; ++s) {
        const std::string o = m + ".Options bounds[" + std::to_string(s) + "]";
        d.Check(o + ".X1", e.Options.X1[s], a.Options.X1[s]);
        d.Check(o + ".Y1", e.Options.Y1[s], a.Options.Y1[s]);
        d.Check(o + ".X2", e.Options.X2[s], a.Options.X2[s]);
        d.Check(o + ".Y2", e.Options.Y2[s], a.Options.Y2[s]);
    }
    d.Check(m + ".Dots.size", e.Dots.size(), a.Dots.size());
    for (size_t i = 0; i < e.Dots.size() && !d.Failed(); ++i) {
        const Dot& x = e.Dots[i];
        const Dot& y = a.Dots[i];
        const std::string k = Index(m + ".Dots", i);
        d.Check(k + ".X[0]", x.X[0], y.X[0]);
        d.Check(k + ".Y[0]", x.Y[0], y.Y[0]);
        d.Check(k + ".X[1]", x.X[1], y.X[1]);
        d.Check(k + ".Y[1]", x.Y[1], y.Y[1]);
        d.Check(k + ".Color", x.Color, y.Color);
        d.Check(k + ".Opacity", x.Opacity, y.Opacity);
        d.Check(k + ".Style", x.Style, y.Style);
        d.Check(k + ".Size", x.Size, y.Size);
    }
    d.Check(m + ".Lines.size", e.Lines.size(), a.Lines.size());
    for (size_t i = 0; i < e.Lines.size() && !d.Failed(); ++i) {
        const Line& x = e.Lines[i];
        const Line& y = a.Lines[i];
        const std::string k = Index(m + ".Lines", i);
        d.Check(k + ".Dot1", x.Dot1, y.Dot1);
        d.Check(k + ".Dot2", x.Dot2, y.Dot2);
        d.Check(k + ".Color", x.Color, y.Color);
        d.Check(k + ".Opacity", x.Opacity, y.Opacity);
        d.Check(k + ".Size", x.Size, y.Size);
    }
    // Three key frame maps: the morph's own timeline and one per picture side.
    CompareKeyFrames(d, m + ".KeyFrames", e.KeyFrames, a.KeyFrames, compareMesh);
    CompareKeyFrames(d, m + ".PictureKeyFrames[0]", e.PictureKeyFrames[0], a.PictureKeyFrames[0],
                     compareMesh);
    CompareKeyFrames(d, m + ".PictureKeyFrames[1]", e.PictureKeyFrames[1], a.PictureKeyFrames[1],
                     compareMesh);
    // Edges and triangles are compared only when meshes are.
    if (compareMesh) {
        d.Check(m + ".MeshEdges.size", e.MeshEdges.size(), a.MeshEdges.size());
        for (size_t i = 0; i < e.MeshEdges.size() && !d.Failed(); ++i) {
            const std::string k = Index(m + ".MeshEdges", i);
            d.Check(k + ".V1", e.MeshEdges[i].V1, a.MeshEdges[i].V1);
            d.Check(k + ".V2", e.MeshEdges[i].V2, a.MeshEdges[i].V2);
            d.Check(k + ".Flags", e.MeshEdges[i].Flags, a.MeshEdges[i].Flags);
        }
        d.Check(m + ".MeshTriangles.size", e.MeshTriangles.size(), a.MeshTriangles.size());
        for (size_t i = 0; i < e.MeshTriangles.size() && !d.Failed(); ++i) {
            const std::string k = Index(m + ".MeshTriangles", i);
            d.Check(k + ".A", e.MeshTriangles[i].A, a.MeshTriangles[i].A);
            d.Check(k + ".B", e.MeshTriangles[i].B, a.MeshTriangles[i].B);
            d.Check(k + ".C", e.MeshTriangles[i].C, a.MeshTriangles[i].C);
        }
    }
}

}  // namespace

::testing::AssertionResult MorphsDeepEqual(const Morph& expected, const Morph& actual,
                                           bool compareMesh) {
    Differ d;
    // The root label is "morph", giving paths such as morph.Dots[0].X.
    CompareMorphs(d, "morph", expected, actual, compareMesh);
    return d.Result();
}

::testing::AssertionResult LayoutsDeepEqual(const Layout& e, const Layout& a, bool compareMesh) {
    Differ d;
    const OutputSettings& se = e.settings;
    const OutputSettings& sa = a.settings;
    // Settings and control fields come before the morphs, so a settings difference is the one
    // reported when morphs differ as well.
    d.Check("settings.version", se.version, sa.version);
    d.Check("settings.width", se.width, sa.width);
    d.Check("settings.height", se.height, sa.height);
    d.Check("settings.fps", se.fps, sa.fps);
    d.Check("settings.direction", se.direction, sa.direction);
    d.Check("settings.open_after_render", se.open_after_render, sa.open_after_render);
    d.Check("settings.quality", se.quality, sa.quality);
    d.Check("settings.render_speed", se.render_speed, sa.render_speed);
    d.Check("settings.loop", se.loop, sa.loop);
    d.Check("settings.endquality", se.endquality, sa.endquality);
    d.Check("settings.waitload", se.waitload, sa.waitload);
    d.Check("settings.makehtml", se.makehtml, sa.makehtml);
    d.Check("settings.morph_alpha", se.morph_alpha, sa.morph_alpha);
    d.Check("settings.treshhold", se.treshhold, sa.treshhold);
    d.Check("settings.output", se.output, sa.output);
    d.Check("settings.codec", se.codec, sa.codec);
    d.Check("settings.file", se.file, sa.file);
    d.Check("control.require_version", e.control.require_version, a.control.require_version);
    d.Check("control.close_after_render", e.control.close_after_render,
            a.control.close_after_render);
    d.Check("control.automatic_render", e.control.automatic_render, a.control.automatic_render);
    d.Check("control.messages.size", e.control.messages.size(), a.control.messages.size());
    for (size_t i = 0; i < e.control.messages.size() && !d.Failed(); ++i) {
        const ControlMessage& x = e.control.messages[i];
        const ControlMessage& y = a.control.messages[i];
        const std::string k = Index("control.messages", i);
        d.Check(k + ".trigger", x.trigger, y.trigger);
        d.Check(k + ".hwnd", x.hwnd, y.hwnd);
        d.Check(k + ".msg", x.msg, y.msg);
        d.Check(k + ".data", x.data, y.data);
    }
    d.Check("morphs.size", e.morphs.size(), a.morphs.size());
    // The size check above sets Failed on a mismatch, so this loop never dereferences a morph that
    // actual lacks.
    for (size_t i = 0; i < e.morphs.size() && !d.Failed(); ++i)
        CompareMorphs(d, Index("morphs", i), *e.morphs[i], *a.morphs[i], compareMesh);
    return d.Result();
}

::testing::AssertionResult LayoutInvariantsHold(const Layout& layout) {
    // Every check returns at once through this, so only the first broken invariant is reported,
    // prefixed with the morph's index.
    auto fail = [](int morph, const std::string& what) {
        return ::testing::AssertionFailure() << "morph " << morph << ": " << what;
    };
    // Length of the first non-empty mesh point list seen in the current link group; zero means
    // none yet.
    size_t meshLength = 0;
    for (int index = 0; index < layout.MorphCount(); ++index) {
        const Morph& morph = *layout.morphs[index];
        if (morph.Owner != &layout) return fail(index, "owner is not the layout");
        // A linked morph continues the group of the morph before it: it needs a morph or linked
        // predecessor, the same dot count and no lines of its own.
        if (morph.Type == MorphTypeLinked) {
            if (index == 0) return fail(index, "the first morph is linked");
            const Morph& previous = *layout.morphs[index - 1];
            if (previous.Type != MorphTypeMorph && previous.Type != MorphTypeLinked)
                return fail(index, "linked after a warp or composite");
            if (previous.Dots.size() != morph.Dots.size())
                return fail(index, "dot count differs from the previous morph of its group");
            if (!morph.Lines.empty()) return fail(index, "a linked morph has lines");
        } else {
            // A non-linked morph starts a new group, so the mesh length is learned afresh.
            // Example: a head with a 100-point key frame mesh followed by a linked morph with a
            // 90-point mesh fails; a non-linked morph with 90 points passes.
            meshLength = 0;
        }
        // MorphSide selects the morph's own timeline; 0 and 1 select the picture sides.
        for (int side : {MorphSide, 0, 1}) {
            for (const auto& [location, keyFrame] : morph.KeyFramesOf(side)) {
                const std::string where =
                    "key frame " + std::to_string(location) + " of side " + std::to_string(side);
                // The map key and the frame's own Location must agree.
                if (keyFrame.Location != location) return fail(index, where + " is misfiled");
                if (keyFrame.KeyDots.size() != morph.Dots.size())
                    return fail(index, where + " has " + std::to_string(keyFrame.KeyDots.size()) +
                                           " key dots for " + std::to_string(morph.Dots.size()) +
                                           " dots");
                if (!keyFrame.MeshPoints.empty()) {
                    if (meshLength == 0) meshLength = keyFrame.MeshPoints.size();
                    if (keyFrame.MeshPoints.size() != meshLength)
                        return fail(index, where + " has a mesh of another length");
                }
            }
        }
        // Each line is checked against the dot range and against every later line in either
        // direction, so lines (0,1) and (1,0) count as one repeated pair.
        for (size_t a = 0; a < morph.Lines.size(); ++a) {
            const Line& line = morph.Lines[a];
            const int n = static_cast<int>(morph.Dots.size());
            if (line.Dot1 < 0 || line.Dot1 >= n || line.Dot2 < 0 || line.Dot2 >= n ||
                line.Dot1 == line.Dot2)
                return fail(index, "line " + std::to_string(a) + " is invalid");
            for (size_t b = a + 1; b < morph.Lines.size(); ++b) {
                const Line& other = morph.Lines[b];
                if ((other.Dot1 == line.Dot1 && other.Dot2 == line.Dot2) ||
                    (other.Dot1 == line.Dot2 && other.Dot2 == line.Dot1))
                    return fail(index, "lines " + std::to_string(a) + " and " + std::to_string(b) +
                                           " join the same dots");
            }
        }
        for (const MorphPicture& picture : morph.Pictures) {
            // Picture meshes must share the group's length with the key frame meshes.
            if (picture.MeshPoints.empty()) continue;
            if (meshLength == 0) meshLength = picture.MeshPoints.size();
            if (picture.MeshPoints.size() != meshLength)
                return fail(index, "a picture mesh has another length");
        }
    }
    return ::testing::AssertionSuccess();
}
