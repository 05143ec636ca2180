/*
 * Undo commands that change which picture a morph side shows, and that add or remove a key frame.
 * LoadPictureCommand keeps the old and new paths; its Apply loads whichever path it is given into
 * the recorded morph and side. ClearPictureCommand reuses that class with an empty new path and
 * its own undo type. CreateKeyFrameCommand keeps a copy of one key frame and can insert or remove
 * it, and DeleteKeyFrameCommand is the same class under another type. Apply, RemoveKeyFrame and
 * InsertKeyFrame look the morph up by index each time they run, and do nothing when it is gone.
 */
#include "engine/core/engine_callbacks.h"
#include "engine/model/layout.h"
#include "engine/pictures/picture_set.h"
#include "engine/undo/undo_command_support.h"
#include "engine/undo/undo_commands.h"

// --- LoadPictureCommand, ClearPictureCommand -------------------------------------------------

LoadPictureCommand::LoadPictureCommand(int morph, int side, std::string oldPath,
                                       std::string newPath, bool showWindow)
    : LoadPictureCommand(UndoPictureLoad, morph, side, std::move(oldPath), std::move(newPath),
                         showWindow) {}

// The constructor that takes a type lets ClearPictureCommand keep the same fields while recording
// a different undo type.
LoadPictureCommand::LoadPictureCommand(int type, int morph, int side, std::string oldPath,
                                       std::string newPath, bool showWindow)
    : UndoCommand(type),
      m_morph(morph),
      m_side(side),
      m_oldPath(std::move(oldPath)),
      m_newPath(std::move(newPath)),
      m_showWindow(showWindow) {}

ClearPictureCommand::ClearPictureCommand(int morph, int side, std::string oldPath, bool showWindow)
    : LoadPictureCommand(UndoPictureClear, morph, side, std::move(oldPath), std::string(),
                         showWindow) {}

void LoadPictureCommand::Apply(const std::string& path) const {
    Morph* morph = LayoutMorph(m_morph);
    if (morph == nullptr || !IsPictureSide(m_side)) return;
    const char* message = nullptr;
    const int result = SetPicture(m_morph, m_side, path.c_str(), &message, false, true);
    // A nonzero result from SetPicture counts as a failed load; the stored paths are left as they
    // are.
    if (result != 0) {
        // The file has gone since, or cannot be loaded now: the user hears of it once.
        KeepOrForgetFailedPicture(m_morph, m_side, path, result);
        if (Callbacks().ReportPictureLoadFailure != nullptr) {
            // The flag stays set only while the failure callback runs, and is cleared as soon as
            // it returns.
            SetInPictureLoadFailurePrompt(true);
            Callbacks().ReportPictureLoadFailure(m_morph, m_side, result, path.c_str(), message);
            SetInPictureLoadFailurePrompt(false);
        }
    }
    if (!m_showWindow) return;
    // On a warp morph the other side's window is shown as well; 1 - m_side turns side 0 into 1 and
    // side 1 into 0.
    if (morph->Type == MorphTypeWarp) NotifyShowPictureWindow(m_morph, 1 - m_side, -1, 1);
    NotifyShowPictureWindow(m_morph, m_side, -1, 1);
}

// Rewrites both stored paths after pictures move folder, so that a later undo or redo loads them
// from the new place.
void LoadPictureCommand::RelocatePictures(const std::string& fromFolder,
                                          const std::string& toFolder) {
    m_oldPath = RelocatePicturePath(m_oldPath, fromFolder, toFolder);
    m_newPath = RelocatePicturePath(m_newPath, fromFolder, toFolder);
}

// --- CreateKeyFrameCommand, DeleteKeyFrameCommand --------------------------------------------

CreateKeyFrameCommand::CreateKeyFrameCommand(int morph, int side, const KeyFrame& keyFrame)
    : CreateKeyFrameCommand(UndoCreateKeyFrame, morph, side, keyFrame) {}

CreateKeyFrameCommand::CreateKeyFrameCommand(int type, int morph, int side,
                                             const KeyFrame& keyFrame)
    : UndoCommand(type), m_morph(morph), m_side(side), m_keyFrame(keyFrame) {}

DeleteKeyFrameCommand::DeleteKeyFrameCommand(int morph, int side, const KeyFrame& keyFrame)
    : CreateKeyFrameCommand(UndoDeleteKeyFrame, morph, side, keyFrame) {}

void CreateKeyFrameCommand::RemoveKeyFrame() const {
    Morph* morph = LayoutMorph(m_morph);
    if (morph == nullptr) return;
    KeyFrameMap& map = morph->KeyFramesOf(m_side);
    // erase returns 0 when no key frame sits at that location; nothing is removed then, and no
    // windows are closed.
    if (map.erase(m_keyFrame.Location) == 0) return;
    NotifyClosePictureWindows(m_morph, m_side, m_keyFrame.Location);
}

void CreateKeyFrameCommand::InsertKeyFrame() const {
    Morph* morph = LayoutMorph(m_morph);
    if (morph == nullptr) return;
    KeyFrameMap& map = morph->KeyFramesOf(m_side);
    // An existing frame at the same location is kept, and the stored copy is not inserted over it.
    if (map.count(m_keyFrame.Location) != 0) return;
    KeyFrame& inserted = map.emplace(m_keyFrame.Location, m_keyFrame).first->second;
    // Only the inserted copy is marked stale; m_keyFrame stays unchanged for the next insert.
    inserted.MeshStale = 1;
}
