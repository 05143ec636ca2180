/*
 * Runs one job at a time on a thread started at the first Start. Start stores the job and wakes
 * Serve, which calls RunJob. RunJob records the result, any exception and any engine message under
 * m_lock and then signals m_finished. Wait hands these back on the caller's thread. If no thread
 * can be created, Start runs the job at once instead, and Wait still collects what it left.
 */
#include "render/driver/helper_thread.h"

#include <system_error>
#include <utility>

#include "engine/core/engine_globals.h"

HelperThread::~HelperThread() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    // A job still running finishes first: it may use what its owner is about to destroy.
    m_thread.join();
}

void HelperThread::Start(std::function<int()> job) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_job = std::move(job);
        m_queued = true;
        m_running = true;
        m_failure = nullptr;
        m_hasMessage = false;
    }
    // The thread is created by the first Start and reused for every later job.
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { Serve(); });
        } catch (const std::system_error&) {
            RunJob();
            return;
        }
    }
    m_wake.notify_one();
}

int HelperThread::Wait() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_finished.wait(lock, [this] { return !m_running; });
    if (m_hasMessage) {
        SetLastEngineMessage(m_message);
        m_hasMessage = false;
    }
    if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
    return std::exchange(m_result, 0);
}

void HelperThread::RunJob() {
    std::function<int()> job;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        job = std::move(m_job);
        m_queued = false;
    }
    // A message the job stores replaces this mark.
    std::string message(1, '\0');
    KeepEngineMessagesOnThisThread(&message);
    int result = 0;
    std::exception_ptr failure;
    try {
        result = job();
    } catch (...) {
        failure = std::current_exception();
    }
    KeepEngineMessagesOnThisThread(nullptr);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_result = result;
        m_failure = failure;
        // A message counts only if the job replaced the one-NUL mark.
        m_hasMessage = message != std::string(1, '\0');
        m_message = std::move(message);
        m_running = false;
    }
    m_finished.notify_all();
}

void HelperThread::Serve() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || m_queued; });
            // A stop with nothing queued ends the thread. A job that is already queued is still
            // run before the stop takes effect.
            if (!m_queued) return;
        }
        RunJob();
    }
}
