#include "app/render/render_thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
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

// Whether a render worker runs, for those who cancel it from outside the dialog and wait for
// its end.
struct WorkerRunning {
    std::mutex lock;
    std::condition_variable ended;
    bool running = false;

    void set(bool now) {
        {
            std::lock_guard<std::mutex> hold(lock);
            running = now;
        }
        ended.notify_all();
    }
};

WorkerRunning& RenderWorker() {
    static WorkerRunning worker;
    return worker;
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
        RenderWorker().set(false);
    };
    // Before the thread starts: a cancel from outside may come as soon as it runs.
    RenderWorker().set(true);
    std::thread worker;
    try {
        worker = launch ? launch(std::move(body)) : StartThread(std::move(body));
    } catch (const std::system_error&) {
        RenderWorker().set(false);
        return 1;
    }
    {
        RenderingDialog dialog(owner);
        dialog.exec();
    }
    if (worker.joinable()) worker.join();
    return result;
}

bool CancelRunningRender() {
    WorkerRunning& worker = RenderWorker();
    std::lock_guard<std::mutex> hold(worker.lock);
    if (!worker.running) return false;
    // As the answer Yes: a report held until the cancel question is answered goes on too.
    RenderProgress().answerQuestion(true);
    return true;
}

bool WaitForRenderToEnd(std::chrono::steady_clock::time_point deadline) {
    WorkerRunning& worker = RenderWorker();
    std::unique_lock<std::mutex> hold(worker.lock);
    return worker.ended.wait_until(hold, deadline, [&worker] { return !worker.running; });
}
