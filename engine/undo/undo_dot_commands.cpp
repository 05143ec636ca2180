/*
 * Records and replays edits to a morph's dots: adding or deleting a dot across a whole link group,
 * moving one dot, changing a dot option and changing the dot selection. Each command stores
 * indices and the values it needs, and looks the morph up again with LayoutMorph whenever it runs,
 * doing nothing if the index no longer resolves. The add and delete commands share one snapshot
 * and two routines, RemoveDot and InsertDot, which also renumber the line endpoints kept on the
 * head so that lines keep naming the same dots. The move, option and selection commands give merge
 * keys and Merge, so repeated edits of one item fold into a single undo step.
 */
#include "engine/editing/editing_state_hook.h"
#include "engine/undo/undo_command_support.h"
#include "engine/undo/undo_commands.h"

namespace {

// Only key frames of these sides have their key dots captured with a dot and later erased or
// reinserted with it.
constexpr int kKeyFrameSides[] = {MorphSide, 0, 1};

// True when dot indexes an existing entry of morph.Dots: with 4 dots, only 0 to 3 pass, and a
// negative index or one equal to the size fails.
bool ValidDot(const Morph& morph, int dot) {
    return dot >= 0 && dot < static_cast<int>(morph.Dots.size());
}

}  // namespace

// --- AddDotsCommand, DeleteDotsCommand -------------------------------------------------------

AddDotsCommand::AddDotsCommand(int morph, int dot) : AddDotsCommand(UndoDotsAdd, morph, dot) {}

// Captures the dot itself and every key dot at that index for each member of the link group that
// has the dot. The snapshot is keyed by morph index, and its key dots by (side, location). Members
// lacking the dot are left out, and an unknown morph leaves the snapshot empty, so RemoveDot and
// InsertDot then do nothing.
AddDotsCommand::AddDotsCommand(int type, int morph, int dot) : UndoCommand(type), m_dot(dot) {
    Morph* owner = LayoutMorph(morph);
    if (owner == nullptr) return;
    int first = 0;
    int last = 0;
    // Fills first and last with the inclusive range of morph indices that the loop walks.
    owner->GetLinkGroup(first, last);
    for (int i = first; i <= last; ++i) {
        const Morph& member = *LayoutMorph(i);
        if (!ValidDot(member, dot)) continue;
        DotSnapshot& snapshot = m_snapshot[i];
        snapshot.dot = member.Dots[dot];
        for (int side : kKeyFrameSides)
            for (const auto& [location, keyFrame] : member.KeyFramesOf(side))
                if (dot < static_cast<int>(keyFrame.KeyDots.size()))
                    snapshot.keyDots.emplace(std::make_pair(side, location), keyFrame.KeyDots[dot]);
    }
}

// Runs AddDotsCommand's constructor with the delete type, so it captures the same snapshot, and
// its step shows the delete text.
DeleteDotsCommand::DeleteDotsCommand(int morph, int dot)
    : AddDotsCommand(UndoDotsDelete, morph, dot) {}

// Every morph and key frame of the snapshot is checked before anything changes, so that a
// group that has changed in the meantime is left whole rather than with uneven dot counts.
void AddDotsCommand::RemoveDot() const {
    // An empty snapshot or a negative dot means the constructor recorded nothing.
    if (m_snapshot.empty() || m_dot < 0) return;
    // The lines renumbered below are those of the morph at the snapshot's first index.
    Morph* head = LayoutMorph(m_snapshot.begin()->first);
    if (head == nullptr) return;
    for (const auto& [index, snapshot] : m_snapshot) {
        Morph* morph = LayoutMorph(index);
        if (morph == nullptr || !ValidDot(*morph, m_dot)) return;
        for (const auto& [key, keyDot] : snapshot.keyDots) {
            const KeyFrame* keyFrame = morph->FindKeyFrame(key.first, key.second);
            if (keyFrame == nullptr || m_dot >= static_cast<int>(keyFrame->KeyDots.size())) return;
        }
    }
    // Endpoints above the removed dot move down one so they still name the same dots: removing dot
    // 3 turns a line (2, 5) into (2, 4).
    for (Line& line : head->Lines) {
        if (line.Dot1 > m_dot) --line.Dot1;
        if (line.Dot2 > m_dot) --line.Dot2;
    }
    // Lookups here are not rechecked, because the pass above has already returned on any missing
    // morph, short dot list or missing key frame.
    for (const auto& [index, snapshot] : m_snapshot) {
        Morph* morph = LayoutMorph(index);
        morph->Dots.erase(morph->Dots.begin() + m_dot);
        // Every picture of the morph is marked, since the dot leaves all sides at once.
        for (MorphPicture& picture : morph->Pictures) picture.MeshStale = 1;
        for (const auto& [key, keyDot] : snapshot.keyDots) {
            KeyFrame* keyFrame = morph->FindKeyFrame(key.first, key.second);
            keyFrame->KeyDots.erase(keyFrame->KeyDots.begin() + m_dot);
            keyFrame->MeshStale = 1;
        }
    }
}

// Mirrors RemoveDot with the same check-before-change pass. The difference is that an index equal
// to the current size passes, because a dot may go back at the end.
void AddDotsCommand::InsertDot() const {
    if (m_snapshot.empty() || m_dot < 0) return;
    Morph* head = LayoutMorph(m_snapshot.begin()->first);
    if (head == nullptr) return;
    for (const auto& [index, snapshot] : m_snapshot) {
        Morph* morph = LayoutMorph(index);
        if (morph == nullptr || m_dot > static_cast<int>(morph->Dots.size())) return;
        for (const auto& [key, keyDot] : snapshot.keyDots) {
            const KeyFrame* keyFrame = morph->FindKeyFrame(key.first, key.second);
            if (keyFrame == nullptr || m_dot > static_cast<int>(keyFrame->KeyDots.size())) return;
        }
    }
    // Endpoints at or above the insertion point move up one: inserting at 3 turns (3, 5) into (4,
    // 6), which frees index 3 for the restored dot.
    for (Line& line : head->Lines) {
        if (line.Dot1 >= m_dot) ++line.Dot1;
        if (line.Dot2 >= m_dot) ++line.Dot2;
    }
    for (const auto& [index, snapshot] : m_snapshot) {
        Morph* morph = LayoutMorph(index);
        // Puts back the dot value captured at construction, and below it each captured key dot at
        // the same index.
        morph->Dots.insert(morph->Dots.begin() + m_dot, snapshot.dot);
        for (MorphPicture& picture : morph->Pictures) picture.MeshStale = 1;
        for (const auto& [key, keyDot] : snapshot.keyDots) {
            KeyFrame* keyFrame = morph->FindKeyFrame(key.first, key.second);
            keyFrame->KeyDots.insert(keyFrame->KeyDots.begin() + m_dot, keyDot);
            keyFrame->MeshStale = 1;
        }
    }
}

// --- MoveDotCommand --------------------------------------------------------------------------

MoveDotCommand::MoveDotCommand(int morph, int side, int location, int dot, float oldX, float oldY,
                               float newX, float newY)
    : UndoCommand(UndoDotsMove),
      m_morph(morph),
      m_side(side),
      m_location(location),
      m_dot(dot),
      m_oldX(oldX),
      m_oldY(oldY),
      m_newX(newX),
      m_newY(newY) {}

bool MoveDotCommand::GetMergeKey(UndoMergeKey& key) const {
    // The items are morph, side, location and dot, the same four fields that CanMerge compares, so
    // the group's merge index and CanMerge agree.
    key = {&typeid(*this), type, {m_morph, m_side, m_location, m_dot}};
    return true;
}

bool MoveDotCommand::CanMerge(const UndoCommand& newer) const {
    const auto* other = SameCommand(*this, newer);
    return other != nullptr && other->m_morph == m_morph && other->m_side == m_side &&
           other->m_location == m_location && other->m_dot == m_dot;
}

void MoveDotCommand::Merge(const UndoCommand& newer) {
    if (const auto* other = SameCommand(*this, newer)) {
        // Keeps its own old position and takes only the newer target, so a drag made of many moves
        // undoes straight to its start: (0,0)→(5,5) merged with (5,5)→(9,9) gives (0,0)→(9,9).
        m_newX = other->m_newX;
        m_newY = other->m_newY;
    }
}

void MoveDotCommand::Apply(float x, float y) const {
    Morph* morph = LayoutMorph(m_morph);
    if (morph == nullptr) return;
    // NoLocation addresses the dot's own coordinates on picture side m_side; any other location
    // addresses a key dot of the key frame at that side and location.
    if (m_location == NoLocation) {
        // IsPictureSide guards the indexing of X, Y and Pictures by m_side just below.
        if (!IsPictureSide(m_side) || !ValidDot(*morph, m_dot)) return;
        morph->Dots[m_dot].X[m_side] = x;
        morph->Dots[m_dot].Y[m_side] = y;
        morph->Pictures[m_side].MeshStale = 1;
        return;
    }
    KeyFrame* keyFrame = morph->FindKeyFrame(m_side, m_location);
    if (keyFrame == nullptr || m_dot < 0 || m_dot >= static_cast<int>(keyFrame->KeyDots.size()))
        return;
    keyFrame->KeyDots[m_dot].X = x;
    keyFrame->KeyDots[m_dot].Y = y;
    keyFrame->MeshStale = 1;
}

// --- DotOptionCommand ------------------------------------------------------------------------

DotOptionCommand::DotOptionCommand(int morph, int dot, int option, int oldValue, int newValue)
    : UndoCommand(UndoDotsOption),
      m_morph(morph),
      m_dot(dot),
      m_option(option),
      m_old(oldValue),
      m_new(newValue) {}

bool DotOptionCommand::GetMergeKey(UndoMergeKey& key) const {
    // The last item is fixed at 0, so the key covers exactly morph, dot and option, the fields
    // CanMerge compares.
    key = {&typeid(*this), type, {m_morph, m_dot, m_option, 0}};
    return true;
}

bool DotOptionCommand::CanMerge(const UndoCommand& newer) const {
    const auto* other = SameCommand(*this, newer);
    return other != nullptr && other->m_morph == m_morph && other->m_dot == m_dot &&
           other->m_option == m_option;
}

void DotOptionCommand::Merge(const UndoCommand& newer) {
    // Keeps m_old and takes the newer m_new, so a run of changes to one option undoes to the value
    // before the first.
    if (const auto* other = SameCommand(*this, newer)) m_new = other->m_new;
}

void DotOptionCommand::Apply(int value) const {
    Morph* morph = LayoutMorph(m_morph);
    if (morph == nullptr || !ValidDot(*morph, m_dot)) return;
    Dot& dot = morph->Dots[m_dot];
    // An option id outside the four handled leaves the dot unchanged.
    switch (m_option) {
        case ToInt(DotOptionId::DotOptionColor):
            dot.Color = value;
            break;
        case ToInt(DotOptionId::DotOptionOpacity):
            dot.Opacity = value;
            break;
        case ToInt(DotOptionId::DotOptionStyle):
            dot.Style = value;
            break;
        case ToInt(DotOptionId::DotOptionSize):
            dot.Size = value;
            break;
        default:
            break;
    }
}

// --- DotSelectionCommand ---------------------------------------------------------------------

DotSelectionCommand::DotSelectionCommand(int morph, int side, int location, int activeBefore,
                                         int activeAfter, std::set<int> selectionBefore,
                                         std::set<int> selectionAfter)
    : DotSelectionCommand(
          UndoDotSelection,
          SelectionSnapshot{morph, side, location, activeBefore, activeAfter,
                            std::move(selectionBefore), std::move(selectionAfter)}) {}

DotSelectionCommand::DotSelectionCommand(int type, SelectionSnapshot snapshot)
    : UndoCommand(type), m_snapshot(std::move(snapshot)) {}

bool DotSelectionCommand::GetMergeKey(UndoMergeKey& key) const {
    // All items stay zero, because CanMerge compares no fields: every selection command of one
    // class and type shares a key. typeid(*this) gives the dynamic class, so line selection
    // commands key apart from dot ones.
    key = {&typeid(*this), type, {}};
    return true;
}

bool DotSelectionCommand::CanMerge(const UndoCommand& newer) const {
    return SameCommand(*this, newer) != nullptr;
}

// A snapshot taken later describes the whole selection change of the action.
void DotSelectionCommand::Merge(const UndoCommand& newer) {
    if (const auto* other = SameCommand(*this, newer)) m_snapshot = other->m_snapshot;
}

void DotSelectionCommand::Undo() {
    // With the morph gone, nothing happens, and the view target keeps morph -1, so no picture
    // window is brought forward.
    if (LayoutMorph(m_snapshot.morph) == nullptr) return;
    ApplyDotSelectionSnapshot(m_snapshot.morph, m_snapshot.side, m_snapshot.location,
                              m_snapshot.activeBefore, m_snapshot.selectionBefore);
    // Names the picture window that FinishUndoRedo brings forward after the step, with fit 0.
    UndoViewTarget() =
        UndoViewTargetRecord{m_snapshot.morph, m_snapshot.side, m_snapshot.location, 0};
}

void DotSelectionCommand::Redo() {
    // Same flow as Undo, but it applies the state after the action.
    if (LayoutMorph(m_snapshot.morph) == nullptr) return;
    ApplyDotSelectionSnapshot(m_snapshot.morph, m_snapshot.side, m_snapshot.location,
                              m_snapshot.activeAfter, m_snapshot.selectionAfter);
    UndoViewTarget() =
        UndoViewTargetRecord{m_snapshot.morph, m_snapshot.side, m_snapshot.location, 0};
}
