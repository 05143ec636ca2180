#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// Runs one job at a time on a helper thread while the caller works on something else (the
// render driver renders the next frame there while it writes this one). The job's result,
// any exception it raises and the engine messages it stores reach the caller in Wait, so the
// caller sees what it would have seen running the job itself.
class HelperThread {
public:
    HelperThread() = default;
    ~HelperThread();
    HelperThread(const HelperThread&) = delete;
    HelperThread& operator=(const HelperThread&) = delete;

    // Starts the job; the previous one must have been waited for. When no thread can be
    // started the job runs here, at once.
    void Start(std::function<int()> job);
    // Waits for the job started last and answers its result (0 when none was started).
    int Wait();

private:
    void Serve();
    void RunJob();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::function<int()> m_job;
    int m_result = 0;
    std::exception_ptr m_failure;
    std::string m_message;
    bool m_hasMessage = false;
    bool m_queued = false;
    bool m_running = false;
    bool m_stop = false;
    std::thread m_thread;
};
