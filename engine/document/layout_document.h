#pragma once

#include <string>

#include "engine/placing/write_plan.h"

class Layout;

// The flat functions through which the host creates, opens, saves, reverts and closes the one
// layout, and reads and changes its output settings (each change undoable, in a group of type
// 200). Results are EngineResult codes unless said otherwise.

int IsLayoutOpen();
// 1 when a layout is open and equals its saved copy.
int IsLayoutUnchanged();
// The path of the open layout's file, owned by the engine; null when untitled or none open.
const char* GetLayoutPath();
void CloseLayout();
// NewLayout's type of a layout without morphs; the other types are MorphType values.
constexpr int EmptyLayoutType = -1;
// Type EmptyLayoutType, MorphTypeMorph, MorphTypeWarp or MorphTypeComposite: 0, 7 or 1.
int NewLayout(int type);
// 0, -1 (written by a newer version; open all the same), the reader's failure, or 1. A file
// that cannot be opened (101) or read (102) records its path and the reason (file_failure.h).
int OpenLayout(const char* path);
// As OpenLayout, from XML text; the layout is untitled.
int OpenLayoutFromText(const char* xml);
// As OpenLayout, but the layout is an untitled copy: its pictures still resolve from the file's
// folder, and saving asks for a new name (the program's own sample layouts are opened so).
int OpenLayoutCopy(const char* path);
// What a save to `path` would replace, found by one walk of the path as the save writes it
// (write_plan.h): a question before the save is worded from it.
PlannedFile PlanLayoutSave(const char* path);
// What the user agreed the next SaveLayoutAs or SaveLayout may replace, as PlanLayoutSave
// planned it; the next save takes it. A save without it (or for another file) holds to what is
// at the name as it begins.
void AgreeToLayoutSave(const PlannedFile& plan);
// 0, 4, 7, 101 the file cannot be created, 104 it cannot be written, or 1. A failure records
// the file and the system's reason (file_failure.h). The file is put in place only while the
// path still leads to the folder agreed to and the name holds the file agreed to (or, where
// nothing was there, nothing); else the save fails (FolderSwappedError, TargetChangedError) and
// replaces nothing.
int SaveLayoutAs(const char* path);
// 7 when the layout has no path.
int SaveLayout();
// 1 when the open layout's file was changed or replaced by another program (or another copy
// of this one) since this copy opened or last saved it; 0 when it holds the bytes this copy
// last read or wrote (also when only its time or the file under the name changed), when it is
// gone, and for an untitled layout.
int IsLayoutFileChanged();
// The same, judged from a plan of the layout's path (PlanLayoutSave): the file the plan found,
// and 1 also where it is in another folder than the one the file was read from or written to.
int IsLayoutFileChanged(const PlannedFile& plan);
// Called by RevertLayout with its context once the file has been read and before the open
// layout is freed, so the host can first close what shows it.
using BeforeLayoutReplacedFn = void (*)(void* context);
// Reads the open layout's file again and puts it in place of the layout, with OpenLayout's
// results; 7 when the layout has no file. A file that cannot be opened or read, or that is no
// layout, leaves the open layout as it was (its changes, undo history and file), with the file
// and the reason recorded as for OpenLayout.
int RevertLayout(BeforeLayoutReplacedFn beforeReplaced = nullptr, void* context = nullptr);

int GetLayoutSize(int* width, int* height);
int GetLayoutSizeState(int* state);
int SetLayoutSize(int width, int height);
int FitLayoutSizeToPictures();

int GetFrameRate(float* fps);
int SetFrameRate(float fps);
int GetPlayDirection(int* direction);
int SetPlayDirection(int direction);
int GetOpenAfterRender(int* value);
int SetOpenAfterRender(int value);
int GetQuality(int* quality);
int SetQuality(int quality);
int GetRenderSpeed(int* speed);
int SetRenderSpeed(int speed);
int GetLoopCount(int* loop);
int SetLoopCount(int loop);
int GetEndQuality(int* quality);
int SetEndQuality(int quality);
int GetWaitForLoad(int* value);
int SetWaitForLoad(int value);
int GetMakeHtml(int* value);
int SetMakeHtml(int value);
int GetMorphAlpha(int* value);
int SetMorphAlpha(int value);
int GetAlphaThreshold(int* threshold);
int SetAlphaThreshold(int threshold);
int GetOutputType(int* type);
int SetOutputType(int type);
// Size-query protocol.
int GetOutputCodec(char* buffer, int* size);
int SetOutputCodec(const char* codec);
int GetOutputFile(char* buffer, int* size);
int SetOutputFile(const char* file);
