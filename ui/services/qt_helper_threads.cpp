#include "ui/services/qt_helper_threads.h"

#include <QDBusConnection>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>

namespace {

// A thread that starts and ends here shows that there is room for one more: the pool's next
// thread takes that room. A pool thread that cannot start is never cleaned up by the pool,
// which then waits for it when the program ends.
bool AnotherThreadCanStart() {
    try {
        std::thread([] {}).join();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void StartPoolThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    // Each piece holds its thread until all have been handed out, so that every one goes to a
    // thread of its own.
    auto gate = std::make_shared<QSemaphore>();
    int started = 0;
    while (started < pool->maxThreadCount() && AnotherThreadCanStart()) {
        pool->start([gate] { gate->acquire(); });
        ++started;
    }
    gate->release(started);
    // The pool's work waits for these rather than for a thread started later.
    pool->setMaxThreadCount(std::max(started, 1));
}

}  // namespace

void StartQtHelperThreads() {
    QDBusConnection::sessionBus();
    StartPoolThreads();
}
