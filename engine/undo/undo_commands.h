/*
 * Declares the undo commands, grouped by the part of the layout they change: output settings,
 * morphs and their options, pictures and key frames, dots, lines and fade graphs. Each command
 * holds the old and new value, or a copy of what it adds or removes, and its Undo and Redo apply
 * one or the other to the item it finds again by index. Each insert/remove pair shares one class:
 * the delete form derives from the add form, passes its own type through a protected constructor,
 * and swaps Undo and Redo. The single-value commands also override the merge hooks of UndoCommand.
 */
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/enum_int.h"
#include "engine/model/dot.h"
#include "engine/model/key_frame.h"
#include "engine/model/line.h"
#include "engine/model/morph.h"
#include "engine/model/morph_options.h"
#include "engine/undo/undo_manager.h"

// The undoable edits. Each names what it changes by morph index, side, key-frame location and
// item index, never by pointer, and looks it up again in the open layout when it runs; with no
// layout, or an index that names nothing, it does nothing. Values travel as 32-bit words: ints,
// or the bit pattern of a float where the setting is a float.

// --- output settings (undo_settings_commands.cpp) ------------------------------------------

// Ids of the output settings as the setters and their undo commands number them.
enum class OutputSettingId : int {
    // Explicit values, because the setters and TimelineOptionCommand pass these ids as plain ints;
    // both sides must agree on this numbering.
    SettingFps = 0,
    SettingDirection = 1,
    SettingOpenAfterRender = 2,
    SettingQuality = 3,
    SettingRenderSpeed = 4,
    SettingLoop = 5,
    SettingEndQuality = 6,
    SettingWaitLoad = 7,
    SettingMakeHtml = 8,
    SettingMorphAlpha = 9,
    SettingAlphaThreshold = 10,
    SettingOutputType = 11,
};
// Ids of the two text settings, passed as which to TimelineTextOptionCommand.
enum class OutputTextSettingId : int { SettingCodec = 0, SettingFile = 1 };

// One integer output setting, named by its OutputSettingId as an int; Undo and Redo write the old
// or the new value through Apply.
class TimelineOptionCommand : public UndoCommand {
public:
    TimelineOptionCommand(int optionId, int oldValue, int newValue);
    bool CanMerge(const UndoCommand& newer) const override;
    void Merge(const UndoCommand& newer) override;
    bool GetMergeKey(UndoMergeKey& key) const override;
    void Undo() override { Apply(m_old); }
    void Redo() override { Apply(m_new); }

private:
    void Apply(int value) const;
    int m_option;
    int m_old;
    int m_new;
};

// Width and height change in one command, so one undo restores both.
class TimelineSizeCommand : public UndoCommand {
public:
    TimelineSizeCommand(int oldWidth, int oldHeight, int newWidth, int newHeight);
    bool CanMerge(const UndoCommand& newer) const override;
    void Merge(const UndoCommand& newer) override;
    bool GetMergeKey(UndoMergeKey& key) const override;
    void Undo() override { Apply(m_oldWidth, m_oldHeight); }
    void Redo() override { Apply(m_newWidth, m_newHeight); }

private:
    static void Apply(int width, int height);
    int m_oldWidth;
    int m_oldHeight;
    int m_newWidth;
    int m_newHeight;
};

// One text setting, codec or file by OutputTextSettingId; both strings are taken by value and kept
// in the command.
class TimelineTextOptionCommand : public UndoCommand {
public:
    TimelineTextOptionCommand(int which, std::string oldText, std::string newText);
    bool CanMerge(const UndoCommand& newer) const override;
    void Merge(const UndoCommand& newer) override;
    bool GetMergeKey(UndoMergeKey& key) const override;
    void Undo() override { Apply(m_old); }
    void Redo() override { Apply(m_new); }

private:
    void Apply(const std::string& text) const;
    int m_which;
    std::string m_old;
    std::string m_new;
};

// --- morph list and morph options (undo_morph_commands.cpp) --------------------------------

class AddMorphCommand : public UndoCommand {
public:
    // Keeps its own copy of the morph, owned by m_morph, to be inserted at m_index or removed from
    // there.
    AddMorphCommand(int index, const Morph& morph);
    void Undo() override { RemoveMorph(); }
    void Redo() override { InsertMorph(); }
    void RelocatePictures(const std::string& fromFolder, const std::string& toFolder) override;

protected:
    // The type-taking form lets DeleteMorphCommand pass its own type while sharing the index and
    // the stored morph.
    AddMorphCommand(int type, int index, const Morph& morph);
    void RemoveMorph() const;
    void InsertMorph() const;

private:
    int m_index;
    std::unique_ptr<Morph> m_morph;
};

// Same data as AddMorphCommand with Undo and Redo swapped: undoing a delete inserts the stored
// morph again.
class DeleteMorphCommand : public AddMorphCommand {
public:
    DeleteMorphCommand(int index, const Morph& morph);
    void Undo() override { InsertMorph(); }
    void Redo() override { RemoveMorph(); }
};

// The options are held by unique_ptr, so either side can be empty; the lines are held by value.
class MorphTypeCommand : public UndoCommand {
public:
    // Keeps the drawing options and lines of `before` and `after`, either of which may be null.
    MorphTypeCommand(int index, int oldType, int newType, const Morph* before, const Morph* after);
    void Undo() override;
    void Redo() override;

private:
    void Apply(int type, const std::unique_ptr<MorphOptions>& options,
               const std::vector<Line>& lines) const;
    int m_index;
    int m_oldType;
    int m_newType;
    std::unique_ptr<MorphOptions> m_beforeOptions;
    std::unique_ptr<MorphOptions> m_afterOptions;
    std::vector<Line> m_beforeLines;
    std::vector<Line> m_afterLines;
};

// Linking the morph at `index` to the one before it. Keeps copies of the previous morph's link
// group and of the morphs linked after `index`, since linking changes the dots of all of them.
class LinkMorphCommand : public UndoCommand {
public:
    explicit LinkMorphCommand(int index);
    void Undo() override;
    void Redo() override;
    void RelocatePictures(const std::string& fromFolder, const std::string& toFolder) override;

private:
    int m_index;
    // m_first and m_last stay -1 until set; m_morphs holds one owned copy for each index from
    // m_first to m_last.
    int m_first = -1;
    int m_last = -1;
    std::vector<std::unique_ptr<Morph>> m_morphs;  // first..last
};

// One morph option by id; m_old and m_new hold an int value or, through ForFloat, a float's bit
// pattern.
class MorphOptionCommand : public UndoCommand {
public:
    MorphOptionCommand(int morph, int optionId, int oldValue, int newValue);
    // Builds the command from two floats, storing each as its 32-bit word.
    static std::unique_ptr<MorphOptionCommand> ForFloat(int morph, int optionId, float oldValue,
                                                        float newValue);
    bool CanMerge(const UndoCommand& newer) const override;
    void Merge(const UndoCommand& newer) override;
    bool GetMergeKey(UndoMergeKey& key) const override;
    void Undo() override { Apply(m_old); }
    void Redo() override { Apply(m_new); }

private:
    void Apply(int value) const;
    int m_morph;
    int m_option;
    int m_old;
    int m_new;
};

// Picture bounds x1, y1, x2, y2 in output-frame pixels.
struct PictureBounds {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    bool operator==(const PictureBounds&) const = default;
};
PictureBounds GetPictureBounds(const MorphOptions& options, int side);

// Both rectangles travel whole, so one command restores all four edges of one side's bounds.
class PictureLayoutCommand : public UndoCommand {
public:
    PictureLayoutCommand(int morph, int side, PictureBounds oldBounds, PictureBounds newBounds);
    bool CanMerge(const UndoCommand& newer) const override;
    void Merge(const UndoCommand& newer) override;
    bool GetMergeKey(UndoMergeKey& key) const override;
    void Undo() override { Apply(m_old); }
    void Redo() override { Apply(m_new); }

private:
    void Apply(const PictureBounds& bounds) const;
    int m_morph;
    int m_side;
    PictureBounds m_old;
    PictureBounds m_new;
};

// --- pictures and key frames (undo_picture_commands.cpp) -----------------------------------

class LoadPictureCommand : public UndoCommand {
public:
    // Both paths are kept as given; Undo applies the old one and Redo the new one.
    LoadPictureCommand(int morph, int side, std::string oldPath, std::string newPath,
                       bool showWindow);
    void Undo() override { Apply(m_oldPath); }
    void Redo() override { Apply(m_newPath); }
    void RelocatePictures(const std::string& fromFolder, const std::string& toFolder) override;

protected:
    LoadPictureCommand(int type, int morph, int side, std::string oldPath, std::string newPath,
                       bool showWindow);

private:
    void Apply(const std::string& path) const;
    int m_morph;
    int m_side;
    std::string m_oldPath;
    std::string m_newPath;
    bool m_showWindow;
};

// Has no Undo or Redo of its own: LoadPictureCommand's apply the old path or the stored new one.
class ClearPictureCommand : public LoadPictureCommand {
public:
    ClearPictureCommand(int morph, int side, std::string oldPath, bool showWindow);
};

// Keeps the key frame by value in m_keyFrame, found again by morph and side when the command runs.
class CreateKeyFrameCommand : public UndoCommand {
public:
    CreateKeyFrameCommand(int morph, int side, const KeyFrame& keyFrame);
    void Undo() override { RemoveKeyFrame(); }
    void Redo() override { InsertKeyFrame(); }

protected:
    CreateKeyFrameCommand(int type, int morph, int side, const KeyFrame& keyFrame);
    void RemoveKeyFrame() const;
    void InsertKeyFrame() const;

private:
    int m_morph;
    int m_side;
    KeyFrame m_keyFrame;
};

// CreateKeyFrameCommand with Undo and Redo swapped, so undoing a delete inserts the kept key
// frame.
class DeleteKeyFrameCommand : public CreateKeyFrameCommand {
public:
    DeleteKeyFrameCommand(int morph, int side, const KeyFrame& keyFrame);
    void Undo() override { InsertKeyFrame(); }
    void Redo() override { RemoveKeyFrame(); }
};

// --- dots (undo_dot_commands.cpp) ----------------------------------------------------------

// One morph's share of a dot: the dot and its key dot in every key frame, by (side, location).
struct DotSnapshot {
    // keyDots is keyed by (side, location), with one entry per key frame that holds a key dot for
    // this dot.
    Dot dot;
    std::map<std::pair<int, int>, KeyDot> keyDots;
};

// Covers the whole link group, since the dot exists in each of its morphs; m_snapshot maps each
// morph index to that morph's copy.
class AddDotsCommand : public UndoCommand {
public:
    // Takes the dot at `dot` from every morph of the morph's link group.
    AddDotsCommand(int morph, int dot);
    void Undo() override { RemoveDot(); }
    void Redo() override { InsertDot(); }

protected:
    AddDotsCommand(int type, int morph, int dot);
    // Both change the whole link group or, when any part of it is missing, nothing.
    void RemoveDot() const;
    void InsertDot() const;

private:
    int m_dot;
    std::map<int, DotSnapshot> m_snapshot;  // by morph index
};

class DeleteDotsCommand : public AddDotsCommand {
public:
    DeleteDotsCommand(int morph, int dot);
    void Undo() override { InsertDot(); }
    void Redo() override { RemoveDot(); }
};

// One dot's move on a picture (side) or a key frame (location); positions are floats, unlike the
// int words of the option commands.
class MoveDotCommand : public UndoCommand {
public:
    MoveDotCommand(int morph, int side, int location, int dot, float oldX, float oldY, float newX,
                   float newY);
    bool CanMerge(const UndoCommand& newer) const override;
    void Merge(const UndoCommand& newer) override;
    bool GetMergeKey(UndoMergeKey& key) const override;
    void Undo() override { Apply(m_oldX, m_oldY); }
    void Redo() override { Apply(m_newX, m_newY); }

private:
    void Apply(float x, float y) const;
    int m_morph;
    int m_side;
    int m_location;
    int m_dot;
    float m_oldX;
    float m_oldY;
    float m_newX;
    float m_newY;
};

enum class DotOptionId : int {
    DotOptionColor = 0,
    DotOptionOpacity = 1,
    DotOptionStyle = 2,
    DotOptionSize = 3
};

// m_option holds a DotOptionId as an int.
class DotOptionCommand : public UndoCommand {
public:
    DotOptionCommand(int morph, int dot, int option, int oldValue, int newValue);
    bool CanMerge(const UndoCommand& newer) const override;
    void Merge(const UndoCommand& newer) override;
    bool GetMergeKey(UndoMergeKey& key) const override;
    void Undo() override { Apply(m_old); }
    void Redo() override { Apply(m_new); }

private:
    void Apply(int value) const;
    int m_morph;
    int m_dot;
    int m_option;
    int m_old;
    int m_new;
};

// The focus picture with its active item and selection, before and after an action.
struct SelectionSnapshot {
    // The defaults name no morph, no location and no active item.
    int morph = -1;
    int side = 0;
    int location = -1;
    int activeBefore = -1;
    int activeAfter = -1;
    std::set<int> selectionBefore;
    std::set<int> selectionAfter;
};

// Records a change of the focus picture's active item and selection; the snapshot holds both the
// before and the after state.
class DotSelectionCommand : public UndoCommand {
public:
    DotSelectionCommand(int morph, int side, int location, int activeBefore, int activeAfter,
                        std::set<int> selectionBefore, std::set<int> selectionAfter);
    bool CanMerge(const UndoCommand& newer) const override;
    void Merge(const UndoCommand& newer) override;
    bool GetMergeKey(UndoMergeKey& key) const override;
    void Undo() override;
    void Redo() override;

protected:
    // Protected, so LineSelectionCommand reuses the snapshot and the merge hooks, overriding only
    // Undo and Redo.
    DotSelectionCommand(int type, SelectionSnapshot snapshot);
    SelectionSnapshot m_snapshot;
};

// --- lines (undo_line_commands.cpp) --------------------------------------------------------

class AddLineCommand : public UndoCommand {
public:
    // Copies the line of the morph's link-group head.
    AddLineCommand(int morph, int line);
    void Undo() override { RemoveLine(); }
    void Redo() override { InsertLine(); }

protected:
    AddLineCommand(int type, int morph, int line);
    void RemoveLine() const;
    void InsertLine() const;

private:
    // m_copy is the line kept for inserting again at index m_line.
    int m_morph;
    int m_line;
    Line m_copy;
};

class DeleteLineCommand : public AddLineCommand {
public:
    DeleteLineCommand(int morph, int line);
    void Undo() override { InsertLine(); }
    void Redo() override { RemoveLine(); }
};

enum class LineOptionId : int { LineOptionColor = 0, LineOptionOpacity = 1, LineOptionSize = 2 };

// m_option holds a LineOptionId as an int.
class LineOptionCommand : public UndoCommand {
public:
    LineOptionCommand(int morph, int line, int option, int oldValue, int newValue);
    bool CanMerge(const UndoCommand& newer) const override;
    void Merge(const UndoCommand& newer) override;
    bool GetMergeKey(UndoMergeKey& key) const override;
    void Undo() override { Apply(m_old); }
    void Redo() override { Apply(m_new); }

private:
    void Apply(int value) const;
    int m_morph;
    int m_line;
    int m_option;
    int m_old;
    int m_new;
};

class LineSelectionCommand : public DotSelectionCommand {
public:
    LineSelectionCommand(int morph, int side, int location, int activeBefore, int activeAfter,
                         std::set<int> selectionBefore, std::set<int> selectionAfter);
    void Undo() override;
    void Redo() override;
};

// --- fade graphs (undo_fade_commands.cpp) --------------------------------------------------

enum class FadeGraphField : int { FadeFieldType = 0, FadeFieldValue = 1 };

// One field of a fade graph, type or value by FadeGraphField, for one dot at one key-frame
// location of one morph.
class FadeGraphCommand : public UndoCommand {
public:
    FadeGraphCommand(int morph, int location, int dot, int field, int oldValue, int newValue);
    bool CanMerge(const UndoCommand& newer) const override;
    void Merge(const UndoCommand& newer) override;
    bool GetMergeKey(UndoMergeKey& key) const override;
    void Undo() override { Apply(m_old); }
    void Redo() override { Apply(m_new); }

private:
    void Apply(int value) const;
    int m_morph;
    int m_location;
    int m_dot;
    int m_field;
    int m_old;
    int m_new;
};

// Float settings travel as their bit pattern.
int FloatBits(float value);
// The inverse of FloatBits: turns a stored word back into the float it came from.
float BitsFloat(int bits);
