#pragma once

#include <memory>
#include <string>
#include <vector>

#include "render/writers/output_writer.h"
#include "render/writers/render_file_states.h"

// What passes between the question asked before a render to files and the render: the files
// the render will write as they were when the user was asked, then what it did with each.

// The files the user agreed the next RenderLayoutToFile or RenderFrameToFile may replace, each
// as planned (write_plan.h); that render takes them, and replaces a file only while its path
// still leads to the folder planned and the name is still the file planned (where nothing was,
// only while nothing is). A render without them replaces whatever is there. An empty plan drops
// what no render took.
void AgreeToRenderFiles(const std::vector<PlannedFile>& plan);
std::shared_ptr<const AgreedTargets> TakeAgreedRenderFiles();

// What the last render to files did: the files it put in place, each as it left it, and those
// it left as they were, because they were no longer what the user had agreed to replace; and,
// when the user cancelled while the files put in place were read back, those not read back.
// Only a render that succeeds, or that is cancelled once its files have begun to take their
// names, fills them; every render empties them first.
std::vector<PlacedFile>& PlacedRenderFiles();
std::vector<std::string>& KeptRenderFiles();
std::vector<std::string>& UncheckedRenderFiles();

// Where every render to files starts: it empties what the last one recorded (the files it named,
// placed, kept and did not read back, its file failure and its permission shortfalls) and takes
// the agreement.
std::shared_ptr<const AgreedTargets> StartRenderToFiles();
