#pragma once

#include <string>
#include <vector>

#include "render/driver/render_agreement.h"

// The files a render to `path` will write, in the order written, each with what is under its
// name now, known before it starts so that the user can be asked about older files of those
// names; a file the render would refuse is marked so, and the first one's failure recorded: those
// of RenderLayoutToFile (wholeLayout; the page last when the layout makes one) or the one file of
// RenderFrameToFile. Empty without a layout, without a writer for the type, for a name longer than
// the system takes, or for a whole layout that cannot be rendered.
std::vector<PlannedFile> PlanRenderFiles(int type, const std::string& path, bool wholeLayout);
