#pragma once

#include <typeinfo>

#include "engine/core/engine_globals.h"
#include "engine/model/layout.h"
#include "engine/undo/undo_manager.h"

// Helpers shared by the undo command files.

// The newer command as this command's own class, or nullptr when it is of another class (a
// group, or a command re-tagged to this type).
template <typename Command>
const Command* SameCommand(const Command& self, const UndoCommand& newer) {
    if (typeid(self) != typeid(newer)) return nullptr;
    return static_cast<const Command*>(&newer);
}

// The morph of the open layout at an index, or nullptr.
inline Morph* LayoutMorph(int index) {
    Layout* layout = CurrentLayout();
    return layout != nullptr ? layout->MorphAt(index) : nullptr;
}

inline bool IsPictureSide(int side) {
    return side == 0 || side == 1;
}
