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
    std::function<void()> afterRender;
};

// A render the user asked for: settles the target, renders it on the worker behind the progress
// dialog, and on success runs the after-render actions once. 1 rendered; 0 when cancelled
// (silently) or failed (the error shown).
int RenderOutput(QWidget* owner, const RenderOutputPieces& pieces);

// The per-process folder for temporary renders (a fresh, private folder, never named from any
// language text); empty when it cannot be made. Removed with everything in it by
// RemoveTemporaryRenderFolder.
QString TemporaryRenderFolder();
void RemoveTemporaryRenderFolder();
