#include "engine/undo/undo_manager.h"

#include <string>

#include "engine/core/engine_callbacks.h"
#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"
#include "engine/core/text_out.h"
#include "engine/editing/editing_state_hook.h"
#include "engine/model/layout.h"
#include "engine/text/language_table.h"
#include "engine/timeline/timeline_table.h"

namespace {

struct UndoTypeKeyEntry {
    int type;
    const char* key;
};

constexpr UndoTypeKeyEntry kUndoTypeKeys[] = {
    {UndoAddMorph, "_UNDO_TIMELINE_ADDMORPH"},
    {UndoAddWarp, "_UNDO_TIMELINE_ADDWARP"},
    {UndoAddComposite, "_UNDO_TIMELINE_ADDCOMPOSITE"},
    {UndoMorphType, "_UNDO_TIMELINE_MORPHTYPE"},
    {UndoLinkMorph, "_UNDO_TIMELINE_LINKMORPH"},
    {UndoUnlinkMorph, "_UNDO_TIMELINE_UNLINKMORPH"},
    {UndoDeleteMorph, "_UNDO_TIMELINE_DELETEMORPH"},
    {UndoDeleteWarp, "_UNDO_TIMELINE_DELETEWARP"},
    {UndoDeleteComposite, "_UNDO_TIMELINE_DELETECOMPOSITE"},
    {UndoTimelineOption, "_UNDO_TIMELINE_OPTION"},
    {UndoTimelineSize, "_UNDO_TIMELINE_OPTION_SIZE"},
    {UndoMorphOption, "_UNDO_MORPH_OPTION"},
    {UndoPictureLayout, "_UNDO_MORPH_OPTION_PICLAYOUT"},
    {UndoPictureInMovie, "_UNDO_MORPH_OPTION_PICINMOVIE"},
    {UndoPictureLoad, "_UNDO_PICTURE_LOAD"},
    {UndoPictureClear, "_UNDO_PICTURE_CLEAR"},
    {UndoCreateKeyFrame, "_UNDO_PICTURE_CREATEKEYFRAME"},
    {UndoDeleteKeyFrame, "_UNDO_PICTURE_DELETEKEYFRAME"},
    {UndoDotsAdd, "_UNDO_DOTS_ADD"},
    {UndoDotsDelete, "_UNDO_DOTS_DELETE"},
    {UndoDotsMove, "_UNDO_DOTS_MOVE"},
    {UndoDotsCut, "_UNDO_DOTS_CUT"},
    {UndoDotsPaste, "_UNDO_DOTS_PASTE"},
    {UndoDotsOption, "_UNDO_DOTS_OPTION"},
    {UndoLinesAdd, "_UNDO_LINES_ADD"},
    {UndoLinesDelete, "_UNDO_LINES_DELETE"},
    {UndoLinesMove, "_UNDO_LINES_MOVE"},
    {UndoLinesCut, "_UNDO_LINES_CUT"},
    {UndoLinesPaste, "_UNDO_LINES_PASTE"},
    {UndoLinesOption, "_UNDO_LINES_OPTION"},
    {UndoFadeGraph, "_UNDO_FADEGRAPH"},
};

// Removes the oldest steps beyond the cap.
void ApplyStepCap(UndoGroup& manager) {
    const auto excess = static_cast<long long>(manager.undoList.size()) - MaxUndoSteps;
    if (excess > 0)
        manager.undoList.erase(manager.undoList.begin(), manager.undoList.begin() + excess);
}

// The group that is collecting, or nullptr. A group type without its group (which only a
// cleared history could leave) counts as no group.
UndoGroup* OpenGroup(UndoGroup& manager) {
    if (manager.openGroupType == 0) return nullptr;
    if (!manager.undoList.empty())
        if (auto* group = dynamic_cast<UndoGroup*>(manager.undoList.back().get())) return group;
    manager.openGroupType = 0;
    return nullptr;
}

// n clamped as the history's own steps count: below 0 or beyond the list means all of it.
int ClampStepIndex(int n, size_t count) {
    if (count == 0) return -1;
    if (n < 0 || static_cast<size_t>(n) >= count) return static_cast<int>(count) - 1;
    return n;
}

// Moves the n+1 newest entries of `from` to `to`, running each on the way. Each entry is taken
// out of its list before it runs, so that a callback that reaches the engine again finds the
// lists whole; the loop looks at the list afresh for every entry.
template <typename Run>
void MoveEntries(std::vector<std::unique_ptr<UndoCommand>>& from,
                 std::vector<std::unique_ptr<UndoCommand>>& to, int n, Run run) {
    for (int i = ClampStepIndex(n, from.size()); i >= 0 && !from.empty(); --i) {
        std::unique_ptr<UndoCommand> entry = std::move(from.back());
        from.pop_back();
        run(*entry);
        to.push_back(std::move(entry));
    }
}

// A step takes the positions of the operation that is creating or extending it, unless it
// has its own: they were taken before this operation changed anything.
void AttachPendingPositions(UndoCommand& entry) {
    if (entry.exact != nullptr) return;
    std::unique_ptr<PositionSnapshot> before = TakePendingPositions();
    if (before == nullptr) return;
    entry.exact = std::make_unique<ExactPositions>();
    entry.exact->before = std::move(before);
}

void UndoExactly(UndoCommand& entry) {
    Layout* layout = CurrentLayout();
    if (entry.exact != nullptr && layout != nullptr && entry.exact->after == nullptr)
        entry.exact->after = std::make_unique<PositionSnapshot>(*layout);
    entry.Undo();
    layout = CurrentLayout();
    if (entry.exact != nullptr && layout != nullptr && entry.exact->before != nullptr)
        entry.exact->before->Restore(*layout);
}

void RedoExactly(UndoCommand& entry) {
    entry.Redo();
    Layout* layout = CurrentLayout();
    if (entry.exact != nullptr && layout != nullptr && entry.exact->after != nullptr)
        entry.exact->after->Restore(*layout);
}

int EntryText(const std::vector<std::unique_ptr<UndoCommand>>& list, int n, char* buffer,
              int* size) {
    if (n < 0 || static_cast<size_t>(n) >= list.size()) return BadIndex;
    return UndoTypeText(list[list.size() - 1 - n]->type, buffer, size);
}

// What every undo or redo does once its commands ran: rebuild the changed morphs, prune the
// selections and focus to what is left, show the picture the step concerns and refresh the views.
void FinishUndoRedo() {
    Layout* layout = CurrentLayout();
    if (layout != nullptr) layout->RefreshChangedMorphs();
    PruneEditingState();
    const UndoViewTargetRecord target = UndoViewTarget();
    if (target.morph != -1)
        NotifyShowPictureWindow(target.morph, target.side, target.location, target.fit);
    NotifyRefreshViews(ViewRefreshKind::PictureViews, -1, -1, -1);
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    if (CurrentLayout() != nullptr) RebuildTimelineTable();
}

}  // namespace

UndoGroup::~UndoGroup() = default;

void UndoGroup::IndexMergeKeys() {
    m_mergeIndex.clear();
    UndoMergeKey key;
    for (size_t i = 0; i < undoList.size(); ++i)
        if (undoList[i]->GetMergeKey(key)) m_mergeIndex.try_emplace(key, i);
    m_mergeIndexValid = true;
}

UndoCommand* UndoGroup::FindMergeTarget(const UndoCommand& command) {
    // The list may have been changed from outside since the last Append.
    if (m_indexedSize != undoList.size() ||
        (!undoList.empty() &&
         (undoList.back().get() != m_indexedBack || undoList.back()->type != m_indexedBackType)))
        m_mergeIndexValid = false;
    UndoMergeKey key;
    if (!command.GetMergeKey(key)) return nullptr;
    if (!m_mergeIndexValid) IndexMergeKeys();
    auto it = m_mergeIndex.find(key);
    if (it == m_mergeIndex.end()) return nullptr;
    UndoCommand* target = undoList[it->second].get();
    if (target->type == command.type && target->CanMerge(command)) return target;
    // A key that disagrees with CanMerge: the plain search decides.
    for (auto& entry : undoList)
        if (entry->type == command.type && entry->CanMerge(command)) return entry.get();
    return nullptr;
}

void UndoGroup::Append(std::unique_ptr<UndoCommand> command) {
    if (UndoCommand* target = FindMergeTarget(*command)) {
        target->Merge(*command);
    } else {
        UndoMergeKey key;
        if (m_mergeIndexValid && command->GetMergeKey(key))
            m_mergeIndex.try_emplace(key, undoList.size());
        undoList.push_back(std::move(command));
    }
    m_indexedSize = undoList.size();
    m_indexedBack = undoList.back().get();
    m_indexedBackType = undoList.back()->type;
    ClearRedoList();
}

void UndoGroup::UndoTo(int n) {
    MoveEntries(undoList, redoList, n, UndoExactly);
    m_mergeIndexValid = false;
    openGroupType = 0;
}

void UndoGroup::RedoTo(int n) {
    MoveEntries(redoList, undoList, n, RedoExactly);
    m_mergeIndexValid = false;
    openGroupType = 0;
}

void UndoGroup::ClearUndoList() {
    // Moved out first: a destructor must not find a half-cleared list.
    auto entries = std::move(undoList);
    undoList.clear();
    m_mergeIndexValid = false;
}

void UndoGroup::ClearRedoList() {
    auto entries = std::move(redoList);
    redoList.clear();
}

void UndoGroup::Undo() {
    UndoTo(static_cast<int>(undoList.size()) - 1);
}

void UndoGroup::Redo() {
    RedoTo(static_cast<int>(redoList.size()) - 1);
}

void UndoGroup::RelocatePictures(const std::string& fromFolder, const std::string& toFolder) {
    for (auto* list : {&undoList, &redoList})
        for (auto& command : *list) command->RelocatePictures(fromFolder, toFolder);
}

UndoGroup& UndoManager() {
    static UndoGroup manager(UndoManagerType);
    return manager;
}

UndoViewTargetRecord& UndoViewTarget() {
    static UndoViewTargetRecord target;
    return target;
}

void PushUndo(std::unique_ptr<UndoCommand> command) {
    if (command == nullptr) return;
    UndoGroup& manager = UndoManager();
    if (UndoGroup* group = OpenGroup(manager)) {
        AttachPendingPositions(*group);
        group->Append(std::move(command));
    } else if (!manager.undoList.empty() && manager.undoList.back()->type == command->type &&
               manager.undoList.back()->CanMerge(*command)) {
        AttachPendingPositions(*manager.undoList.back());
        manager.undoList.back()->Merge(*command);
    } else {
        manager.undoList.push_back(std::move(command));
        AttachPendingPositions(*manager.undoList.back());
        ApplyStepCap(manager);
    }
    manager.ClearRedoList();
}

void PushUndoStep(std::unique_ptr<UndoCommand> command) {
    if (command == nullptr) return;
    UndoGroup& manager = UndoManager();
    manager.openGroupType = 0;
    manager.undoList.push_back(std::move(command));
    AttachPendingPositions(*manager.undoList.back());
    ApplyStepCap(manager);
    manager.ClearRedoList();
}

void BeginUndoGroup(int type) {
    UndoGroup& manager = UndoManager();
    if (type == manager.openGroupType) return;
    PushUndo(std::make_unique<UndoGroup>(type));
    manager.openGroupType = type;
}

void CloseUndoGroup() {
    UndoManager().openGroupType = 0;
}

int OpenUndoGroupType() {
    return UndoManager().openGroupType;
}

void RetagLastUndo(int type) {
    UndoGroup& manager = UndoManager();
    if (!manager.undoList.empty()) manager.undoList.back()->type = type;
}

void ClearUndo() {
    UndoGroup& manager = UndoManager();
    // With its group gone, an open group type would leave the next command nowhere to go.
    manager.openGroupType = 0;
    manager.ClearUndoList();
    manager.ClearRedoList();
    Engine().ChangedMorphRange = MorphRange{};
}

void WidenChangedMorphRange(int first, int last) {
    MorphRange& range = Engine().ChangedMorphRange;
    if (range.first == -1) {
        range = MorphRange{first, last};
        return;
    }
    if (first < range.first) range.first = first;
    if (last > range.last) range.last = last;
}

int GetUndoCount() {
    return static_cast<int>(UndoManager().undoList.size());
}

int GetRedoCount() {
    return static_cast<int>(UndoManager().redoList.size());
}

int GetUndoText(int n, char* buffer, int* size) {
    return EntryText(UndoManager().undoList, n, buffer, size);
}

int GetRedoText(int n, char* buffer, int* size) {
    return EntryText(UndoManager().redoList, n, buffer, size);
}

const char* UndoTypeKey(int type) {
    for (const UndoTypeKeyEntry& entry : kUndoTypeKeys)
        if (entry.type == type) return entry.key;
    return "";
}

int UndoTypeText(int type, char* buffer, int* size) {
    const char* key = UndoTypeKey(type);
    const std::string text = key[0] == '\0' ? std::string() : GetLanguageText(key);
    return CopyTextOut(text, buffer, size);
}

void PerformUndo(int n) {
    UndoViewTarget().morph = -1;
    UndoManager().UndoTo(n);
    FinishUndoRedo();
}

void PerformRedo(int n) {
    UndoViewTarget().morph = -1;
    UndoManager().RedoTo(n);
    FinishUndoRedo();
}

void EndEdit() {
    CloseUndoGroup();
    // Taken before the host is called back: whatever it does while redrawing starts afresh.
    const MorphRange range = Engine().ChangedMorphRange;
    Engine().ChangedMorphRange = MorphRange{};
    if (Callbacks().RefreshViews == nullptr) return;
    if (range.first != -1)
        for (int i = range.first; i <= range.last; ++i)
            NotifyRefreshViews(ViewRefreshKind::PictureViews, i, -1, -1);
    NotifyRefreshViews(ViewRefreshKind::Preview, 0, 0, 0);
    if (TimelineShowsFrames()) NotifyRefreshViews(ViewRefreshKind::Timeline, 0, 0, 0);
}
