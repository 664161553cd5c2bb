#pragma once

#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace evolve::test {

using Argv = std::vector<std::string>;

// Records every argument vector instead of running it, and answers with a scripted result.
// Thread-safe: the reminder service calls it from its worker. `hold` makes Run wait until
// Release(), to show that callers do not wait for it.
class RecordingLauncher : public ProcessLauncher {
public:
    // Answers by argv; the default says a user manager is running and everything succeeds.
    // Safe while a service's worker is already running.
    void SetAnswer(std::function<Result(const Argv&)> answer) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }

    Result Run(const Argv& argv) override {
        std::unique_lock lock(mutex_);
        runs_.push_back(argv);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !hold_; });
        return answer_(argv);
    }
    bool Start(const Argv& argv) override {
        std::lock_guard lock(mutex_);
        starts_.push_back(argv);
        return true;
    }

    Argv::size_type RunCount() const {
        std::lock_guard lock(mutex_);
        return runs_.size();
    }
    std::vector<Argv> Runs() const {
        std::lock_guard lock(mutex_);
        return runs_;
    }
    std::vector<Argv> Starts() const {
        std::lock_guard lock(mutex_);
        return starts_;
    }
    // Runs after the user-manager check.
    std::vector<Argv> TimerRuns() const {
        std::vector<Argv> all = Runs();
        if (!all.empty() && all[0].size() == 3 && all[0][2] == "is-system-running")
            all.erase(all.begin());
        return all;
    }
    void Hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void Release() {
        std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }
    void WaitForRuns(size_t n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return runs_.size() >= n; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Argv> runs_;
    std::vector<Argv> starts_;
    bool hold_ = false;
    std::function<Result(const Argv&)> answer_ = [](const Argv& argv) {
        Result r{true, 0, ""};
        if (argv.size() == 3 && argv[2] == "is-system-running") r.output = "running\n";
        return r;
    };
};

// A fresh folder, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "evolve-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace evolve::test
