#include "app/render/render_thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>

#include "app/render/rendering_dialog.h"
#include "ui/bridge/render_progress.h"

namespace {

// How far the worker steps below the program's own priority: the user interface stays
// responsive while the render takes the rest of the processor.
constexpr int kNiceStep = 4;

std::thread StartThread(std::function<void()> body) {
    return std::thread(std::move(body));
}

}  // namespace

void LowerCurrentThreadPriority() {
    // On Linux a thread id names just that thread for setpriority.
    const auto tid = static_cast<id_t>(::gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0) return;
    setpriority(PRIO_PROCESS, tid, std::min(current + kNiceStep, 19));
}

int RunRenderWithProgress(QWidget* owner, RenderJob job, const ThreadLauncher& launch) {
    RenderProgress().reset();
    int result = 1;
    auto body = [&result, job = std::move(job)] {
        LowerCurrentThreadPriority();
        result = job();
        // The dialog closes only on a final report; one is sent even when the job ended without
        // one, so the dialog can never wait for ever.
        RenderProgress().report(-1, "");
    };
    std::thread worker;
    try {
        worker = launch ? launch(std::move(body)) : StartThread(std::move(body));
    } catch (const std::system_error&) {
        return 1;
    }
    {
        RenderingDialog dialog(owner);
        dialog.exec();
    }
    if (worker.joinable()) worker.join();
    return result;
}
