#pragma once

#include <chrono>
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

// Cancels the render under way on the worker as Cancel answered Yes does, from any thread and
// whatever the dialog is asking: the worker stops at its next report and removes the files it
// has not put in place, while those it has stay. True when a render was running. The program
// ends so when a signal ends it (a logout, a shutdown, kill).
bool CancelRunningRender();
// Waits until no render worker runs, or until `deadline`: true when none runs.
bool WaitForRenderToEnd(std::chrono::steady_clock::time_point deadline);

// Lowers the calling thread's scheduling priority (its own nice value only).
void LowerCurrentThreadPriority();
