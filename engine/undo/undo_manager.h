#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/undo/exact_positions.h"

// The code every undo command carries; it names the step in the Edit menu.
enum UndoType : int {
    UndoManagerType = 0,
    UndoAddMorph = 100,
    UndoAddWarp = 101,
    UndoAddComposite = 102,
    UndoMorphType = 103,
    UndoLinkMorph = 104,
    UndoUnlinkMorph = 105,
    UndoDeleteMorph = 106,
    UndoDeleteWarp = 107,
    UndoDeleteComposite = 108,
    UndoTimelineOption = 200,
    UndoTimelineSize = 201,
    UndoTimelineTextOption = 299,  // only ever inside a group of type 200
    UndoMorphOption = 300,
    UndoPictureLayout = 301,
    UndoPictureInMovie = 302,
    UndoPictureLoad = 400,
    UndoPictureClear = 401,
    UndoCreateKeyFrame = 402,
    UndoDeleteKeyFrame = 403,
    UndoDotsAdd = 500,
    UndoDotsDelete = 501,
    UndoDotsMove = 502,
    UndoDotsCut = 503,
    UndoDotsPaste = 504,
    UndoDotsOption = 505,
    UndoDotSelection = 599,
    UndoLinesAdd = 600,
    UndoLinesDelete = 601,
    UndoLinesMove = 602,
    UndoLinesCut = 603,
    UndoLinesPaste = 604,
    UndoLinesOption = 605,
    UndoLineSelection = 699,
    UndoFadeGraph = 700,
};

// What makes two commands of one class and type foldable into one: the items they change.
struct UndoMergeKey {
    const std::type_info* kind = nullptr;
    int type = 0;
    std::array<int, 4> items{};

    bool operator==(const UndoMergeKey& other) const {
        return *kind == *other.kind && type == other.type && items == other.items;
    }
};

struct UndoMergeKeyHash {
    size_t operator()(const UndoMergeKey& key) const {
        size_t hash = key.kind->hash_code() ^ static_cast<size_t>(key.type) * 0x9e3779b97f4a7c15u;
        for (int item : key.items) hash = (hash ^ static_cast<unsigned>(item)) * 0x100000001b3u;
        return hash;
    }
};

// An undoable edit. It is built by the editing operation before the model changes, owned by
// the undo manager from then on, and looks everything up again in the open layout when it runs.
class UndoCommand {
public:
    explicit UndoCommand(int undoType) : type(undoType) {}
    virtual ~UndoCommand() = default;
    UndoCommand(const UndoCommand&) = delete;
    UndoCommand& operator=(const UndoCommand&) = delete;

    // Whether a newer command of the same type may be folded into this one.
    virtual bool CanMerge(const UndoCommand& /*newer*/) const { return false; }
    // Folds the newer command in; the caller destroys the newer one afterwards.
    virtual void Merge(const UndoCommand& /*newer*/) {}
    // For a command that can merge: its key, equal to another command's exactly when
    // CanMerge holds between them (same class, same type, same items); every command that
    // overrides CanMerge gives one. False for one that never merges.
    virtual bool GetMergeKey(UndoMergeKey& /*key*/) const { return false; }
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Rewrites the relative picture paths the command keeps, taken from one folder, so that
    // they name the same files from another (the layout was saved into another folder).
    virtual void RelocatePictures(const std::string& /*fromFolder*/,
                                  const std::string& /*toFolder*/) {}

    int type;
    // On a step of the history whose operation asked for it (ExactPositionsGuard): the
    // positions its undo and redo put back.
    std::unique_ptr<ExactPositions> exact;
};

// A list of commands that undo and redo as one; the undo manager is the outermost group.
class UndoGroup : public UndoCommand {
public:
    explicit UndoGroup(int undoType) : UndoCommand(undoType) {}
    ~UndoGroup() override;

    // Adds a command, merging it into the oldest matching command of the group.
    void Append(std::unique_ptr<UndoCommand> command);
    // Undo or redo the n+1 newest entries; an n outside the list takes every entry.
    void UndoTo(int n);
    void RedoTo(int n);
    void ClearUndoList();
    void ClearRedoList();

    void Undo() override;
    void Redo() override;
    void RelocatePictures(const std::string& fromFolder, const std::string& toFolder) override;

    std::vector<std::unique_ptr<UndoCommand>> undoList;  // oldest first
    std::vector<std::unique_ptr<UndoCommand>> redoList;  // most recently undone last
    int openGroupType = 0;

private:
    // The oldest entry of each merge key, so that a group of thousands of commands finds the
    // one to merge into at once; rebuilt whenever the list has changed other than by Append.
    UndoCommand* FindMergeTarget(const UndoCommand& command);
    void IndexMergeKeys();

    std::unordered_map<UndoMergeKey, size_t, UndoMergeKeyHash> m_mergeIndex;
    bool m_mergeIndexValid = false;
    size_t m_indexedSize = 0;
    const UndoCommand* m_indexedBack = nullptr;
    int m_indexedBackType = 0;
};

// The history of the open layout, of type 0; lives as long as the program.
UndoGroup& UndoManager();

// The manager's undo list holds at most this many steps; entries inside a group are not counted.
constexpr int MaxUndoSteps = 500;

// The picture window to bring to the front after an undo or redo; morph -1 for none.
struct UndoViewTargetRecord {
    int morph = -1;
    int side = 0;
    int location = -1;
    int fit = 0;
};
UndoViewTargetRecord& UndoViewTarget();

// --- recording, for the editing operations -------------------------------------------------
// Each takes ownership; a command may be destroyed at once when it is merged.
void PushUndo(std::unique_ptr<UndoCommand> command);
// A step of its own, never merged; closes an open group.
void PushUndoStep(std::unique_ptr<UndoCommand> command);
// Makes sure a group of the type is collecting the commands that follow.
void BeginUndoGroup(int type);
// The next command starts a new step.
void CloseUndoGroup();
// The type of the group that is collecting, 0 when none.
int OpenUndoGroupType();
// Changes the type (and so the text) of the newest step; nothing when there is none.
void RetagLastUndo(int type);
// Empties both lists, ChangedMorphRange, and closes an open group.
void ClearUndo();
void WidenChangedMorphRange(int first, int last);

// Builds a command and pushes it: PushUndo(MakeUndo<MoveDotCommand>(...)).
template <typename Command, typename... Args>
std::unique_ptr<UndoCommand> MakeUndo(Args&&... args) {
    return std::make_unique<Command>(std::forward<Args>(args)...);
}

// --- flat functions for the host -----------------------------------------------------------
int GetUndoCount();
int GetRedoCount();
// Text of the n-th newest undo (redo) step by the size-query protocol; 2 when n is outside.
int GetUndoText(int n, char* buffer, int* size);
int GetRedoText(int n, char* buffer, int* size);
// The language text of an undo type; the empty text for a type without a key.
int UndoTypeText(int type, char* buffer, int* size);
// The language key of an undo type, "" when it has none.
const char* UndoTypeKey(int type);
void PerformUndo(int n);
void PerformRedo(int n);
// The host ends a user action: closes the group and refreshes the changed views.
void EndEdit();
