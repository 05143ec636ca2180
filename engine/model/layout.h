#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/morph.h"
#include "engine/model/output_settings.h"

// Frame sizes of the morph-level key frames, in morph order and within a morph by ascending
// location, kept across a change of the output size.
using KeyFrameSizeSnapshot = std::vector<std::pair<int, int>>;

// The open layout: output settings, the ordered morphs, the control block and the folder
// of its file.
class Layout {
public:
    Layout();
    // Deep copy of settings, morphs and control block; the copy's folder is empty.
    Layout(const Layout& source);
    Layout& operator=(const Layout& source);
    ~Layout() = default;

    OutputSettings settings;
    // The index in this list is the morph index of every engine function; each morph's Owner
    // is this layout.
    std::vector<std::unique_ptr<Morph>> morphs;
    LayoutControl control;
    std::string folder;  // with its trailing separator, or empty

    void CopyFrom(const Layout& source);
    // Settings to defaults, no morphs, control block reset; the folder stays.
    void Clear();
    // Compares settings and morphs; neither the control block nor the folder.
    bool Equals(const Layout& other) const;
    int MorphCount() const { return static_cast<int>(morphs.size()); }
    // The morph at an index, or nullptr outside the list.
    Morph* MorphAt(int index) const;

    // The output size the pictures suggest; 0 x 0 when a picture's bounds are not the whole
    // frame.
    void GetNaturalSize(int* width, int* height) const;
    // 2 when the output size is the natural size, 1 when it differs, 0 when that is 0 x 0.
    int GetSizeState() const;
    // Puts every picture's bounds back to the whole frame (mode 2 first adopts the natural
    // size); returns the last morph index, -1 without morphs, or the mode when it is 0 or less.
    int ResetPictureBounds(int mode);
    KeyFrameSizeSnapshot SaveKeyFramePositions() const;
    void RestoreKeyFramePositions(const KeyFrameSizeSnapshot& snapshot);
    // Rebuilds what the change flags of the morphs and key frames ask for and clears them.
    void RefreshChangedMorphs();
    void InvalidateAll();
    // EngineResult: 0, 2 for a bad index, 1 when out of memory. Type -1 takes the neighbour's.
    int InsertMorph(int index, int type);
    // Refits the canvas of every warp but `skip` to its target frame after the output size or
    // the picture bounds changed.
    void RefitWarpCanvases(const Morph* skip = nullptr);
    // Normalises a layout just read from a file, after its pictures are loaded.
    void Validate();
};

// The part of a path up to and including its last '/' or '\\'; empty without one. A path
// whose only separator is its first character is in the root folder on Linux ("/x.jpg" has
// the folder "/"), but a leading backslash alone gives an empty folder.
std::string GetPathFolder(const std::string& path);

// Whether a picture path names its file independently of any folder: an absolute path, or a
// drive-letter path ("C:\x.jpg") or network path as layouts of earlier versions hold.
bool IsAbsolutePicturePath(const std::string& path);
// The file a picture path names: a relative path is taken from the layout's folder, never from
// the process's current directory. Absolute paths, and any path when the layout has no folder,
// stay as they are.
std::string ResolvePicturePath(const std::string& layoutFolder, const std::string& path);
// A relative picture path taken from one folder, rewritten so that it names the same file from
// another; absolute and empty paths stay as they are.
std::string RelocatePicturePath(const std::string& path, const std::string& fromFolder,
                                const std::string& toFolder);
// Both picture paths of a morph, rewritten as RelocatePicturePath does.
void RelocateMorphPictures(Morph& morph, const std::string& fromFolder,
                           const std::string& toFolder);
