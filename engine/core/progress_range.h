#pragma once

// The progress a render reports when every frame is written; it counts up from 0 to this.
constexpr int ProgressRange = 10000;
