/*
 * The undo push entry points here take their arguments and return without effect;
 * WidenEditedMorphRange alone changes state, the engine's range of changed morphs.
 */
#include "engine/edit_undo.h"

#include <algorithm>

#include "engine/engine_globals.h"

void BeginEditUndoGroup(int) {}
void CloseEditUndoGroup() {}
void PushMorphOptionUndo(int, int, int, int) {}
void PushMorphFloatOptionUndo(int, int, float, float) {}
void PushPictureLayoutUndo(int, int, const int*, const int*) {}
void PushLoadPictureUndo(bool, int, int, const std::string&, const std::string&, bool) {}
void PushClearPictureUndo(bool, int, int, const std::string&, bool) {}
void PushCreateKeyFrameUndoStep(int, int, const KeyFrame&) {}
void PushDeleteKeyFrameUndo(bool, int, int, const KeyFrame&) {}
void PushCreateKeyFrameUndo(int, int, const KeyFrame&) {}
void PushAddMorphUndoStep(int, const Morph&) {}
void PushDeleteMorphUndo(int, const Morph&) {}
void PushMorphTypeUndo(int, int, int, const Morph*, const Morph*) {}
void PushLinkMorphUndo(int) {}
void RetagLastEditUndo(int) {}

void WidenEditedMorphRange(int first, int last) {
    MorphRange& range = Engine().ChangedMorphRange;
    range.first = range.first < 0 ? first : std::min(range.first, first);
    range.last = range.last < 0 ? last : std::max(range.last, last);
}
