/*
 * Builds one undo command for each kind of edit and hands it to the undo manager, either into the
 * group now collecting (PushUndo) or as an undo step of its own (PushUndoStep). Commands are made
 * with MakeUndo, except the float option, whose command comes from MorphOptionCommand::ForFloat so
 * the float travels as its bit pattern.
 */
#include "engine/undo/edit_undo.h"

#include <utility>

#include "engine/model/key_frame.h"
#include "engine/model/morph.h"
#include "engine/undo/undo_commands.h"
#include "engine/undo/undo_manager.h"

void PushMorphOptionUndo(int morph, int optionId, int oldValue, int newValue) {
    PushUndo(MakeUndo<MorphOptionCommand>(morph, optionId, oldValue, newValue));
}

void PushMorphFloatOptionUndo(int morph, int optionId, float oldValue, float newValue) {
    PushUndo(MorphOptionCommand::ForFloat(morph, optionId, oldValue, newValue));
}

// The arrays are read as x1, y1, x2, y2 and copied into PictureBounds values, so the caller's
// arrays only need to live for the call.
void PushPictureLayoutUndo(int morph, int side, const int oldBounds[4], const int newBounds[4]) {
    PushUndo(MakeUndo<PictureLayoutCommand>(
        morph, side, PictureBounds{oldBounds[0], oldBounds[1], oldBounds[2], oldBounds[3]},
        PictureBounds{newBounds[0], newBounds[1], newBounds[2], newBounds[3]}));
}

// ownStep chooses between a step of its own and the open group. Loading, clearing and key-frame
// deletion share this flag, while key-frame creation and morph adding have a separate function for
// each form.
void PushLoadPictureUndo(bool ownStep, int morph, int side, const std::string& oldPath,
                         const std::string& newPath, bool showWindow) {
    auto command = MakeUndo<LoadPictureCommand>(morph, side, oldPath, newPath, showWindow);
    if (ownStep)
        PushUndoStep(std::move(command));
    else
        PushUndo(std::move(command));
}

void PushClearPictureUndo(bool ownStep, int morph, int side, const std::string& oldPath,
                          bool showWindow) {
    auto command = MakeUndo<ClearPictureCommand>(morph, side, oldPath, showWindow);
    if (ownStep)
        PushUndoStep(std::move(command));
    else
        PushUndo(std::move(command));
}

void PushCreateKeyFrameUndoStep(int morph, int side, const KeyFrame& keyFrame) {
    PushUndoStep(MakeUndo<CreateKeyFrameCommand>(morph, side, keyFrame));
}

void PushCreateKeyFrameUndo(int morph, int side, const KeyFrame& keyFrame) {
    PushUndo(MakeUndo<CreateKeyFrameCommand>(morph, side, keyFrame));
}

void PushDeleteKeyFrameUndo(bool ownStep, int morph, int side, const KeyFrame& keyFrame) {
    auto command = MakeUndo<DeleteKeyFrameCommand>(morph, side, keyFrame);
    if (ownStep)
        PushUndoStep(std::move(command));
    else
        PushUndo(std::move(command));
}

void PushAddMorphUndoStep(int index, const Morph& morph) {
    PushUndoStep(MakeUndo<AddMorphCommand>(index, morph));
}

void PushAddMorphUndo(int index, const Morph& morph) {
    PushUndo(MakeUndo<AddMorphCommand>(index, morph));
}

void PushDeleteMorphUndo(int index, const Morph& morph) {
    PushUndo(MakeUndo<DeleteMorphCommand>(index, morph));
}

void PushMorphTypeUndo(int index, int oldType, int newType, const Morph* morph, const Morph* head) {
    PushUndo(MakeUndo<MorphTypeCommand>(index, oldType, newType, morph, head));
}

// Only the index is passed; LinkMorphCommand reads the morphs it keeps from the layout itself.
void PushLinkMorphUndo(int index) {
    PushUndo(MakeUndo<LinkMorphCommand>(index));
}
