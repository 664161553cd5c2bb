#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Http.h"

namespace evolve::test {

// The engine's main-thread queue in miniature, for tests of platform services: services post
// from their own threads, the test thread runs the tasks. A poster may outlive the queue (a
// service torn down late then posts into a queue nobody runs).
class MainQueue {
public:
    MainThreadPost Poster() {
        return [state = state_](std::function<void()> task) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->tasks.push_back(std::move(task));
            state->cv.notify_all();
        };
    }

    // Runs what is queued now, on the calling thread; how many tasks ran.
    size_t RunPending() {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            tasks.swap(state_->tasks);
        }
        for (auto& t : tasks) t();
        return tasks.size();
    }

    // Tasks waiting now.
    size_t Queued() const {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return state_->tasks.size();
    }

    // Waits until a task is queued (without running it).
    bool WaitForTask(std::chrono::milliseconds timeout) { return WaitQueued(1, timeout); }

    // Waits, without running anything, until this many tasks wait in the queue.
    bool WaitQueued(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(state_->mutex);
        return state_->cv.wait_for(lock, timeout, [&] { return state_->tasks.size() >= count; });
    }

    // Runs tasks as they come until done() holds; false on time-out.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            RunPending();
            if (done()) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            WaitForTask(left);
        }
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<std::function<void()>> tasks;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace evolve::test
