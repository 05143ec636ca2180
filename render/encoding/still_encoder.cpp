#include "render/encoding/still_encoder.h"

#include <algorithm>

#include "engine/core/engine_globals.h"
#include "engine/core/engine_result.h"

StillEncoder::StillEncoder(int threads, int limit)
    : m_limit(static_cast<size_t>(std::max(limit, 1))) {
    for (int i = 0; i < std::max(threads, 1); ++i) {
        try {
            m_threads.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

StillEncoder::~StillEncoder() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
        // Jobs not started are dropped with what they hold; running ones finish.
        m_waiting.clear();
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void StillEncoder::Queue(Job job, std::shared_ptr<void> payload) {
    auto entry = std::make_shared<Entry>();
    entry->job = std::move(job);
    entry->result.payload = std::move(payload);
    if (m_threads.empty()) {
        // No helper could be started: the job runs here.
        entry->result.code = entry->job(entry->result.payload);
        entry->done = true;
        std::lock_guard<std::mutex> guard(m_lock);
        m_order.push_back(std::move(entry));
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_order.push_back(entry);
        m_waiting.push_back(std::move(entry));
    }
    m_wake.notify_one();
}

bool StillEncoder::Full() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_order.size() >= m_limit;
}

bool StillEncoder::TakeOldest(Result& result, bool wait) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_order.empty()) return false;
    if (!m_order.front()->done) {
        if (!wait) return false;
        m_finished.wait(lock, [this] { return m_order.front()->done; });
    }
    result = std::move(m_order.front()->result);
    m_order.pop_front();
    return true;
}

void StillEncoder::WaitAll() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_finished.wait(lock, [this] {
        return std::all_of(m_order.begin(), m_order.end(), [](const auto& e) { return e->done; });
    });
}

void StillEncoder::Serve() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_waiting.empty()) return;  // stopping with nothing left to run
        std::shared_ptr<Entry> entry = std::move(m_waiting.front());
        m_waiting.pop_front();
        lock.unlock();
        // A message the job stores replaces this mark.
        std::string message(1, '\0');
        KeepEngineMessagesOnThisThread(&message);
        const int code = CatchEngineFailure([&] { return entry->job(entry->result.payload); });
        KeepEngineMessagesOnThisThread(nullptr);
        // What the job holds (its frame) goes back as soon as it is done, not when its result
        // is taken in turn.
        entry->job = nullptr;
        lock.lock();
        entry->result.code = code;
        entry->result.hasMessage = message != std::string(1, '\0');
        entry->result.message = std::move(message);
        entry->done = true;
        m_finished.notify_all();
    }
}
