/*
 * Checks, for each edit that rescales positions, that undo brings the layout back exactly as
 * opened and redo exactly as edited. SetUp writes three pictures of sizes other than the 320×240
 * output. It builds four morphs: one with a key frame, a linked one, a warp, and a composite with
 * a key frame, all with dots near edges and at fractional positions. The layout is opened from
 * text, saved and reopened. Results are compared as the layout's XML text, so any rounding or
 * clamping left behind shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/engine_globals.h"
#include "engine/document/layout_document.h"
#include "engine/layout_files/layout_writer.h"
#include "engine/model/layout.h"
#include "engine/pictures/morph_properties.h"
#include "engine/pictures/picture_set.h"
#include "engine/timeline/morph_list.h"
#include "engine/undo/undo_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/layout_builder.h"
#include "tests/support/picture_files.h"

namespace {

// Pictures of three sizes and dots at positions that rescaling there and back rounds or
// clamps: a morph with a key frame, a linked morph, a warp and a composite.
class ExactUndoTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        m_folder = std::make_unique<ScratchFolder>("exact_undo");
        m_a = WriteTestPng(*m_folder / "a.png", 333, 250);
        m_b = WriteTestPng(*m_folder / "b.png", 200, 150);
        // The third picture lies in a subfolder, and two morphs name it by a relative path.
        m_c = WriteTestPng(*m_folder / "pics" / "c.png", 97, 61);
        LayoutBuilder builder(320, 240);
        builder.AddMorph().AddDot(0.333f, 249.4f, 199.9f, 0.001f).AddDot(100.001f, 50.777f);
        builder.AddDot(332.49f, 0.0f, 17.123f, 149.494f).AddLine(0, 1);
        builder.AddKeyFrame(3333).AddKeyDot(1.234f, 5.678f).AddKeyDot(300.001f, 200.002f);
        builder.AddKeyDot(319.4f, 239.4f);
        builder.AddMorph(MorphTypeLinked).AddDot(3.3f, 4.4f, 96.4f, 60.4f).AddDot(1, 2, 3, 4);
        builder.AddDot(50.05f, 30.03f, 0.007f, 0.009f);
        builder.AddMorph(MorphTypeWarp).AddDot(33.333f, 44.444f, 300.3f, 7.77f);
        builder.AddMorph(MorphTypeComposite).AddDot(5.55f, 6.66f, 199.199f, 149.149f);
        builder.AddKeyFrame(5000).AddKeyDot(7.77f, 8.88f);
        Layout& layout = builder.layout();
        layout.morphs[0]->Pictures[0].PicturePath = m_a;
        layout.morphs[0]->Pictures[1].PicturePath = m_b;
        layout.morphs[1]->Pictures[1].PicturePath = "pics/c.png";
        layout.morphs[2]->Pictures[0].PicturePath = m_a;
        layout.morphs[2]->Pictures[1].PicturePath = m_a;
        layout.morphs[3]->Pictures[0].PicturePath = m_b;
        layout.morphs[3]->Pictures[1].PicturePath = "pics/c.png";
        const std::string path = (*m_folder / "exact.tvl").string();
        layout.folder = (*m_folder).path().string() + "/";
        // An untitled layout's relative paths name files from the current folder.
        std::filesystem::current_path((*m_folder).path());
        // Loading from text must find every picture, checked by the empty list of unloaded paths,
        // before the layout is saved in the scratch folder and reopened from there.
        ASSERT_EQ(0, OpenLayoutFromText(LayoutToXml(layout).c_str()));
        ASSERT_TRUE(UnloadedPicturePaths().empty());
        ASSERT_EQ(0, SaveLayoutAs(path.c_str()));
        ASSERT_EQ(0, OpenLayout(path.c_str()));
    }
    void TearDown() override {
        // The engine is torn down before the scratch folder, which holds the pictures and the
        // layout file, is removed.
        EngineTest::TearDown();
        m_folder.reset();
    }
    std::unique_ptr<ScratchFolder> m_folder;
    std::string m_a, m_b, m_c;
};

TEST_F(ExactUndoTest, UndoPutsBackTheStoredPositionsAndRedoTheEdited) {
    // Each edit returns 0 on success; "fit size" ORs two results, so either one failing fails the
    // step.
    const struct {
        const char* name;
        std::function<int()> edit;
    } edits[] = {
        {"load a smaller picture 2", [] { return LoadPicture(0, 1, "pics/c.png", nullptr); }},
        {"load into the warp", [] { return LoadPicture(2, 0, "pics/c.png", nullptr); }},
        {"clear picture 1", [] { return LoadPicture(0, 0, "", nullptr); }},
        {"size", [] { return SetLayoutSize(123, 77); }},
        {"fit size", [] { return SetLayoutSize(500, 400) | FitLayoutSizeToPictures(); }},
        {"bounds", [] { return SetPictureBounds(0, 1, 3, 5, 101, 77); }},
        {"border", [] { return SetPictureDotBorder(1, 1, 7); }},
        {"insert before the linked morph", [] { return InsertMorph(1, 0); }},
        {"insert a warp", [] { return InsertMorph(0, 2); }},
        {"delete the head", [] { return DeleteMorph(0); }},
        {"delete the warp", [] { return DeleteMorph(2); }},
        {"to composite", [] { return SetMorphType(1, 3); }},
        {"to warp", [] { return SetMorphType(0, 2); }},
        {"warp to morph", [] { return SetMorphType(2, 0); }},
        {"composite to morph", [] { return SetMorphType(3, 0); }},
        {"unlink", [] { return SetMorphType(1, 0); }},
        {"link the warp", [] { return SetMorphType(2, 1); }},
        {"warp draws picture 2", [] { return SetMorphDrawPicture(2, 0, 0); }},
    };
    // The reference is the layout as reopened; each edit is undone at the end of its pass, so
    // every edit starts from it.
    const std::string opened = LayoutToXml(*CurrentLayout());
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(0, e.edit());
        EndEdit();
        // The edited layout must still meet the layout invariants before its XML becomes the redo
        // reference.
        ASSERT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
        const std::string edited = LayoutToXml(*CurrentLayout());
        // Two rounds, because the after-positions are taken when the step is first undone: the
        // second round checks that the stored snapshots, not a fresh rescale, bring back both
        // texts.
        for (int round = 0; round < 2; ++round) {
            PerformUndo(-1);
            EXPECT_EQ(opened, LayoutToXml(*CurrentLayout()));
            // Undo must also restore the unchanged state the layout had just after opening.
            EXPECT_EQ(1, IsLayoutUnchanged());
            PerformRedo(-1);
            EXPECT_EQ(edited, LayoutToXml(*CurrentLayout()));
            EXPECT_TRUE(LayoutInvariantsHold(*CurrentLayout()));
        }
        // A final undo leaves the opened layout for the next edit.
        PerformUndo(-1);
        ASSERT_EQ(opened, LayoutToXml(*CurrentLayout()));
    }
}

}  // namespace
