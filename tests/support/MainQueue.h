#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/Http.h"

namespace evolve::test {

// The engine's main-thread queue in miniature, for tests of platform services: services post
// from their own threads, the test thread runs the tasks. Declare it before the service so it
// outlives the service's threads.
class MainQueue {
public:
    MainThreadPost Poster() {
        return [this](std::function<void()> task) {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
            cv_.notify_all();
        };
    }

    // Runs what is queued now, on the calling thread; how many tasks ran.
    size_t RunPending() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks.swap(tasks_);
        }
        for (auto& t : tasks) t();
        return tasks.size();
    }

    // Waits until a task is queued (without running it).
    bool WaitForTask(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [this] { return !tasks_.empty(); });
    }

    // Runs tasks as they come until done() holds; false on time-out.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            WaitForTask(left);
            RunPending();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace evolve::test
