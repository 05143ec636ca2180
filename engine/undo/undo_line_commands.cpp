/*
 * Records and replays edits to a link group's lines: adding or deleting one line, changing a line
 * option and changing the line selection. The lines are held by the group's head, so each command
 * resolves its morph index to that head through LineOwner before touching a line. Add and delete
 * share a copy of the line and the routines RemoveLine and InsertLine. Option changes merge per
 * morph, line and option. The line selection command reuses the dot selection command's snapshot,
 * key and merging, and swaps only the routine that applies the selection.
 */
#include "engine/editing/editing_state_hook.h"
#include "engine/undo/undo_command_support.h"
#include "engine/undo/undo_commands.h"

namespace {

// The lines of the link group of the morph at an index, which its head keeps.
Morph* LineOwner(int morphIndex) {
    Morph* morph = LayoutMorph(morphIndex);
    return morph != nullptr ? &morph->GetLinkHead() : nullptr;
}

// Range check against the head's lines: with 3 lines, only 0 to 2 pass.
bool ValidLine(const Morph& head, int line) {
    return line >= 0 && line < static_cast<int>(head.Lines.size());
}

}  // namespace

// --- AddLineCommand, DeleteLineCommand -------------------------------------------------------

AddLineCommand::AddLineCommand(int morph, int line) : AddLineCommand(UndoLinesAdd, morph, line) {}

AddLineCommand::AddLineCommand(int type, int morph, int line)
    : UndoCommand(type), m_morph(morph), m_line(line) {
    // Copies the line so that InsertLine can put it back; when the morph or the line is missing,
    // nothing is copied.
    if (const Morph* head = LineOwner(morph); head != nullptr && ValidLine(*head, line))
        m_copy = head->Lines[line];
}

DeleteLineCommand::DeleteLineCommand(int morph, int line)
    : AddLineCommand(UndoLinesDelete, morph, line) {}

void AddLineCommand::RemoveLine() const {
    Morph* head = LineOwner(m_morph);
    if (head == nullptr || !ValidLine(*head, m_line)) return;
    head->Lines.erase(head->Lines.begin() + m_line);
    head->Pictures[0].MeshStale = 1;
}

void AddLineCommand::InsertLine() const {
    Morph* head = LineOwner(m_morph);
    // An index equal to the size is allowed, so that a line removed from the end can go back at
    // the end.
    if (head == nullptr || m_line < 0 || m_line > static_cast<int>(head->Lines.size())) return;
    head->Lines.insert(head->Lines.begin() + m_line, m_copy);
    head->Pictures[0].MeshStale = 1;
}

// --- LineOptionCommand -----------------------------------------------------------------------

LineOptionCommand::LineOptionCommand(int morph, int line, int option, int oldValue, int newValue)
    : UndoCommand(UndoLinesOption),
      m_morph(morph),
      m_line(line),
      m_option(option),
      m_old(oldValue),
      m_new(newValue) {}

bool LineOptionCommand::GetMergeKey(UndoMergeKey& key) const {
    // The last item is fixed at 0, so the key covers exactly morph, line and option, the fields
    // CanMerge compares.
    key = {&typeid(*this), type, {m_morph, m_line, m_option, 0}};
    return true;
}

bool LineOptionCommand::CanMerge(const UndoCommand& newer) const {
    const auto* other = SameCommand(*this, newer);
    return other != nullptr && other->m_morph == m_morph && other->m_line == m_line &&
           other->m_option == m_option;
}

void LineOptionCommand::Merge(const UndoCommand& newer) {
    // Keeps m_old and takes the newer m_new, so a run of changes to one option undoes to the value
    // before the first.
    if (const auto* other = SameCommand(*this, newer)) m_new = other->m_new;
}

void LineOptionCommand::Apply(int value) const {
    // Resolves through the head, so any member index of the group reaches the same line; an
    // unhandled option id changes nothing.
    Morph* head = LineOwner(m_morph);
    if (head == nullptr || !ValidLine(*head, m_line)) return;
    Line& line = head->Lines[m_line];
    switch (m_option) {
        case ToInt(LineOptionId::LineOptionColor):
            line.Color = value;
            break;
        case ToInt(LineOptionId::LineOptionOpacity):
            line.Opacity = value;
            break;
        case ToInt(LineOptionId::LineOptionSize):
            line.Size = value;
            break;
        default:
            break;
    }
}

// --- LineSelectionCommand --------------------------------------------------------------------

LineSelectionCommand::LineSelectionCommand(int morph, int side, int location, int activeBefore,
                                           int activeAfter, std::set<int> selectionBefore,
                                           std::set<int> selectionAfter)
    : DotSelectionCommand(
          UndoLineSelection,
          SelectionSnapshot{morph, side, location, activeBefore, activeAfter,
                            std::move(selectionBefore), std::move(selectionAfter)}) {}

void LineSelectionCommand::Undo() {
    // Same flow as DotSelectionCommand::Undo, but through ApplyLineSelectionSnapshot. Merging is
    // inherited, while typeid in the key and the distinct type keep these apart from dot selection
    // commands.
    if (LayoutMorph(m_snapshot.morph) == nullptr) return;
    ApplyLineSelectionSnapshot(m_snapshot.morph, m_snapshot.side, m_snapshot.location,
                               m_snapshot.activeBefore, m_snapshot.selectionBefore);
    UndoViewTarget() =
        UndoViewTargetRecord{m_snapshot.morph, m_snapshot.side, m_snapshot.location, 0};
}

void LineSelectionCommand::Redo() {
    if (LayoutMorph(m_snapshot.morph) == nullptr) return;
    ApplyLineSelectionSnapshot(m_snapshot.morph, m_snapshot.side, m_snapshot.location,
                               m_snapshot.activeAfter, m_snapshot.selectionAfter);
    UndoViewTarget() =
        UndoViewTargetRecord{m_snapshot.morph, m_snapshot.side, m_snapshot.location, 0};
}
