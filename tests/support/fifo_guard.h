#pragma once

// Runs code that is given FIFOs as file names under a time limit, so that a regression that
// opens one (an open of a FIFO blocks until the other end is opened) fails the test instead
// of hanging it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Makes a FIFO at path; false when it cannot.
inline bool MakeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0644) == 0;
}

// Runs body on a thread. When it has not returned within seconds, every FIFO of fifos is
// opened at both ends and drained until body returns (that releases an open or a write
// blocked on it), and the test fails. Returns what body returned.
template <typename Body>
auto WithinSeconds(double seconds, const std::vector<std::string>& fifos, Body body) {
    auto task = std::async(std::launch::async, std::move(body));
    const auto limit = std::chrono::duration<double>(seconds);
    if (task.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "still running after " << seconds << " s: a FIFO was opened";
        std::vector<int> ends;
        for (const std::string& fifo : fifos) {
            const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ends.push_back(fd);
        }
        char sink[65536];
        while (task.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            for (int fd : ends)
                while (::read(fd, sink, sizeof sink) > 0) {
                }
        }
        for (int fd : ends) ::close(fd);
    }
    return task.get();
}
