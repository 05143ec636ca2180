#pragma once

#include <QString>
#include <functional>
#include <string>

#include "app/render/render_target.h"

class QWidget;

// Renders the whole target; an EngineResult. The default runs the render driver.
using TargetRenderer = std::function<int(const RenderTarget&)>;

struct RenderOutputPieces {
    RenderTargetSource* source = nullptr;  // null: the open layout
    CodecChooser chooseCodec;
    TargetRenderer render;  // null: RenderLayoutToFile on the worker behind the progress dialog
    // Asked once the target is settled; false renders nothing. Null asks nothing.
    std::function<bool(const RenderTarget&)> confirm;
    std::function<void()> afterRender;
};

// A render the user asked for: settles the target, renders it on the worker behind the progress
// dialog, and on success runs the after-render actions once. 1 rendered; 0 when cancelled
// (silently) or failed (the error shown).
int RenderOutput(QWidget* owner, const RenderOutputPieces& pieces);

// One frame of the timeline to a file the user settles: rendered on the UI thread under a wait
// cursor (`pieces.render` replaces RenderFrameToFile), the after-render actions on success.
// 1 rendered; 0 when cancelled or failed (the error shown).
int RenderFrameOutput(QWidget* owner, int globalFrame, const RenderOutputPieces& pieces);

// The render a layout asks for once it is opened renders only when the user agrees to the
// file it names, and a file the layout names is replaced only when the user agrees to that too.
bool ConfirmAutomaticRender(QWidget* owner, const RenderTarget& target);

// A layout may come from anyone, so an existing file that its output settings name is replaced
// only when the user agrees (No is the default), unless this program wrote that file from the
// open layout earlier in this run. Files picked in the save dialog were asked about there.
bool ConfirmReplaceLayoutFile(QWidget* owner, const RenderTarget& target);
// Forgets which files the renders of the open layout wrote; a layout is opened or closed.
void ForgetRenderedFiles();

struct TemporaryRenderPieces {
    TargetRenderer movie;  // null: the worker behind the progress dialog
    TargetRenderer still;  // null: frame 0 on the UI thread under a wait cursor
};

// A render for sharing into a new file of the temporary render folder, whose path goes to
// `path`: movie types through the worker and the progress dialog, still types as frame 0. No
// after-render actions. 1 rendered; 0 when cancelled or failed (the error shown).
int RenderTemporaryOutput(QWidget* owner, int type, const std::string& codec, QString* path,
                          const TemporaryRenderPieces& pieces = {});

// Still picture types (PNG to XPM) render one picture; the others are movies and animations.
bool IsStillOutputType(int type);

// The per-process folder for temporary renders (a fresh, private folder in the system's
// temporary folder, never named from any language text; the engine's render folder); empty
// when it cannot be made, and tried again at the next call. The folders that killed copies left
// behind there are removed first. Removed with everything in it by RemoveTemporaryRenderFolder.
QString TemporaryRenderFolder();
void RemoveTemporaryRenderFolder();
// Creates a new empty file "Tav<unique>.tmp" in the temporary render folder; its path, or empty
// when it cannot be made.
QString CreateTemporaryRenderFile();
