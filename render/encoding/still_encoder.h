#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Runs encoding jobs on helper threads while the caller goes on rendering, and hands the
// results back in the order the jobs were queued, so files can be put in place in order. At
// most a bounded number of jobs wait or run at once: queuing one more waits for the oldest. A
// job is dropped, with what it holds, as soon as it has run.
// Each job keeps the engine messages it stores and hands them to the caller's thread with its
// result.
class StillEncoder {
public:
    struct Result {
        int code = 0;
        std::string message;  // the last engine message the job stored, if any
        bool hasMessage = false;
        std::shared_ptr<void> payload;  // what the job hands back (its file)
    };
    using Job = std::function<int(std::shared_ptr<void>& payload)>;

    // threads: helper threads (at least 1); limit: jobs waiting or running at once.
    StillEncoder(int threads, int limit);
    ~StillEncoder();
    StillEncoder(const StillEncoder&) = delete;
    StillEncoder& operator=(const StillEncoder&) = delete;

    // Queues a job; while the limit is reached, finished results must be taken first: answers
    // false (nothing queued) when the oldest job is not done yet and wait is false.
    void Queue(Job job, std::shared_ptr<void> payload);
    bool Full() const;
    // The oldest job's result once it is done; false when no job is queued, or when the
    // oldest is still running and wait is false.
    bool TakeOldest(Result& result, bool wait);
    // Waits for every job queued; their results stay to be taken.
    void WaitAll();

private:
    struct Entry {
        Job job;
        Result result;
        bool done = false;
    };
    void Serve();

    const size_t m_limit;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<std::shared_ptr<Entry>> m_order;    // queued, oldest first
    std::deque<std::shared_ptr<Entry>> m_waiting;  // not started yet
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};
