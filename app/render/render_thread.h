#pragma once

#include <functional>
#include <thread>

class QWidget;

// The work of one whole-layout render; answers an EngineResult.
using RenderJob = std::function<int()>;
// Starts a thread running the function; throws std::system_error when it cannot. Tests put a
// launcher of their own in place.
using ThreadLauncher = std::function<std::thread(std::function<void()>)>;

// Renders on a worker thread of lowered priority behind the modal RenderingDialog and answers the
// job's result once the worker has ended. The progress state is cleared first, so no cancel of
// an earlier render carries over. When the thread cannot start, no dialog opens and the answer
// is 1.
int RunRenderWithProgress(QWidget* owner, RenderJob job, const ThreadLauncher& launch = {});

// Lowers the calling thread's scheduling priority (its own nice value only).
void LowerCurrentThreadPriority();
