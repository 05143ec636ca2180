#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "app/render/render_target.h"
#include "render/writers/render_file_states.h"

class QWidget;

// Renders the whole target; an EngineResult. The default runs the render driver.
using TargetRenderer = std::function<int(const RenderTarget&)>;

struct RenderOutputPieces {
    RenderTargetSource* source = nullptr;  // null: the open layout
    CodecChooser chooseCodec;
    TargetRenderer render;  // null: RenderLayoutToFile on the worker behind the progress dialog
    // Asked once the target is settled, with the files its render will write; false renders
    // nothing. Null asks about replacing older files among them (ConfirmReplaceFiles).
    std::function<bool(const RenderTarget&, const std::vector<PlannedFile>& planned)> confirm;
    std::function<void()> afterRender;
};

// A render the user asked for: settles the target, renders it on the worker behind the progress
// dialog, and on success runs the after-render actions once. 1 rendered; 0 when cancelled
// (silently, unless files had taken their names already: those are named) or failed (the error
// shown). A file that appeared or changed under one of the render's names after the user was
// asked is left as it is, and named once the render is done.
int RenderOutput(QWidget* owner, const RenderOutputPieces& pieces);

// One frame of the timeline to a file the user settles: rendered on the UI thread under a wait
// cursor (`pieces.render` replaces RenderFrameToFile), the after-render actions on success.
// 1 rendered; 0 when cancelled or failed (the error shown).
int RenderFrameOutput(QWidget* owner, int globalFrame, const RenderOutputPieces& pieces);

// The render a layout asks for once it is opened renders only when the user agrees to the
// file it names, and an older file among those it will write (`planned`) is replaced only when
// the user agrees to that too.
bool ConfirmAutomaticRender(QWidget* owner, const RenderTarget& target,
                            const std::vector<PlannedFile>& planned);

// The files the target's render will write: those of the whole layout (each still of a
// sequence, the page) or of one frame, each with what is under its name now.
std::vector<PlannedFile> PlannedRenderFiles(const RenderTarget& target, bool wholeLayout);
// A render replaces an existing file among those it will write only when the user agrees, in
// one question that names them (No is the default), unless a render of the open layout wrote
// that file earlier in this run and it is still as that render left it. The file picked in the
// save dialog was asked about there, where the plan found what that question named. The question
// names each file as the plan found it, which is what the render is then held to. Asked whoever
// began the render, a layout that renders itself included.
bool ConfirmReplaceFiles(QWidget* owner, const RenderTarget& target,
                         const std::vector<PlannedFile>& planned);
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
