#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/model/layout.h"

// Builds small layouts for tests. Each Add call works on the morph added last and, for key
// dots, on the key frame added last. Nothing is validated or meshed unless a test asks.
//
//   auto layout = LayoutBuilder(640, 480).AddMorph().AddDot(10, 20).AddDot(30, 40)
//                     .AddLine(0, 1).AddKeyFrame(2500).AddKeyDot(12, 22).AddKeyDot(32, 42)
//                     .Build();
class LayoutBuilder {
public:
    explicit LayoutBuilder(int width = 320, int height = 240);

    // Appends a morph of the type; its picture bounds are the whole output frame.
    LayoutBuilder& AddMorph(int type = MorphTypeMorph);
    // A dot at the same position in both pictures, or at its own position in each.
    LayoutBuilder& AddDot(float x, float y) { return AddDot(x, y, x, y); }
    LayoutBuilder& AddDot(float x0, float y0, float x1, float y1);
    LayoutBuilder& AddLine(int dot1, int dot2);
    // An empty key frame of a side's map (-1 the morph's own timeline).
    LayoutBuilder& AddKeyFrame(int location, int side = MorphSide);
    LayoutBuilder& AddKeyDot(float x, float y, float fade = 50.0f, int fadeType = 0);
    // Gives the current morph a 32-bit picture of this size on a side.
    LayoutBuilder& AddBitmap(int side, int width, int height);

    Morph& CurrentMorph() { return *m_layout->morphs.back(); }
    MorphOptions& CurrentOptions() { return CurrentMorph().Options; }
    Layout& layout() { return *m_layout; }
    std::unique_ptr<Layout> Build() { return std::move(m_layout); }

private:
    std::unique_ptr<Layout> m_layout;
    KeyFrame* m_keyFrame = nullptr;
};

// One timeline item of a test layout: type, start hold, transition frames, end hold.
struct TimedMorph {
    int type;
    int startHold;
    int frames;
    int endHold;
};
// A layout of these morphs in order, each one's picture bounds the whole output frame.
std::unique_ptr<Layout> BuildTimedLayout(const std::vector<TimedMorph>& morphs, int width,
                                         int height);

// Deep comparison of two layouts as one assertion, naming the first difference. Compares the
// output settings, the control block and, per morph, paths, type, every option (view flags
// too), dots, lines, key frames with their zooms, and the pictures' zooms and movie values;
// with compareMesh also the mesh points, edges and triangles. Bitmaps and handles take no part.
::testing::AssertionResult LayoutsDeepEqual(const Layout& expected, const Layout& actual,
                                            bool compareMesh = false);
::testing::AssertionResult MorphsDeepEqual(const Morph& expected, const Morph& actual,
                                           bool compareMesh = false);

// The model's invariants, as one assertion naming the first one broken: the first morph is
// not linked; every morph of a link group has the same number of dots; every key frame holds
// one key dot per dot under its own location; lines join two different valid dots, once, and
// only on heads; built mesh point lists of a group have one length.
::testing::AssertionResult LayoutInvariantsHold(const Layout& layout);
