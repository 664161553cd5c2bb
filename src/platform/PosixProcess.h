#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "platform/Process.h"

namespace evolve {

// posix_spawnp with an argument vector: no shell ever sees the arguments. Started programs get
// their own session (a Ctrl+C in the game's terminal does not reach the browser), stdin and
// stdout on /dev/null, and are reaped by one background thread that the destructor joins;
// a child still running then is left to the system.
class PosixProcessLauncher : public ProcessLauncher {
public:
    static constexpr size_t kMaxOutputBytes = 64 * 1024;

    PosixProcessLauncher() = default;
    ~PosixProcessLauncher() override;
    PosixProcessLauncher(const PosixProcessLauncher&) = delete;
    PosixProcessLauncher& operator=(const PosixProcessLauncher&) = delete;

    Result Run(const std::vector<std::string>& argv) override;
    bool Start(const std::vector<std::string>& argv) override;
    // Started children not reaped yet (tests wait for it to reach 0).
    size_t RunningCount() const;

private:
    void ReapLoop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<pid_t> running_;
    bool stopping_ = false;
    std::thread reaper_;
};

}  // namespace evolve
