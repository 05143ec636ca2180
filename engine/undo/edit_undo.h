#pragma once

#include <string>

class KeyFrame;
class Morph;

// The undo records of the timeline, picture, property and key-frame edits, each in one call.
// Every Push* adds to the open group; the *Step forms stand as an undo step of their own.

void PushMorphOptionUndo(int morph, int optionId, int oldValue, int newValue);
void PushMorphFloatOptionUndo(int morph, int optionId, float oldValue, float newValue);
void PushPictureLayoutUndo(int morph, int side, const int oldBounds[4], const int newBounds[4]);
void PushLoadPictureUndo(bool ownStep, int morph, int side, const std::string& oldPath,
                         const std::string& newPath, bool showWindow);
void PushClearPictureUndo(bool ownStep, int morph, int side, const std::string& oldPath,
                          bool showWindow);
void PushCreateKeyFrameUndoStep(int morph, int side, const KeyFrame& keyFrame);
void PushDeleteKeyFrameUndo(bool ownStep, int morph, int side, const KeyFrame& keyFrame);
void PushCreateKeyFrameUndo(int morph, int side, const KeyFrame& keyFrame);
void PushAddMorphUndoStep(int index, const Morph& morph);
void PushAddMorphUndo(int index, const Morph& morph);
void PushDeleteMorphUndo(int index, const Morph& morph);
void PushMorphTypeUndo(int index, int oldType, int newType, const Morph* morph, const Morph* head);
void PushLinkMorphUndo(int index);
