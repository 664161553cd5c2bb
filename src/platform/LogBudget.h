#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/Log.h"

namespace evolve {

// Lines that a peer sets off at its own pace (one per message it pushes): at most
// linesPerSecond of them are written each second, and the rest are counted into one line
// when the next second begins (or when the budget goes). Main thread, or one thread.
class LogBudget {
public:
    explicit LogBudget(std::string what, int linesPerSecond = 10)
        : what_(std::move(what)), perSecond_(linesPerSecond) {}
    ~LogBudget() { Flush(); }
    LogBudget(const LogBudget&) = delete;
    LogBudget& operator=(const LogBudget&) = delete;

    // True: write the line now; false: it was counted instead.
    bool Take() {
        auto now = std::chrono::steady_clock::now();
        if (now - windowStart_ >= std::chrono::seconds(1)) {
            Flush();
            windowStart_ = now;
            used_ = 0;
        }
        if (used_ < perSecond_) {
            ++used_;
            return true;
        }
        ++skipped_;
        return false;
    }
    void Flush() {
        if (skipped_ == 0) return;
        Log::Info(what_ + ": " + std::to_string(skipped_) + " more not logged");
        skipped_ = 0;
    }

private:
    std::string what_;
    int perSecond_;
    int used_ = 0;
    uint64_t skipped_ = 0;
    std::chrono::steady_clock::time_point windowStart_{};
};

}  // namespace evolve
