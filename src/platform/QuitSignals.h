#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace evolve {

// SIGTERM, SIGINT and SIGHUP end a run the way closing the window does: through the quit
// sequence, so the game is stored and flushed. No work happens in a signal handler: the three
// are blocked in every thread and taken by one watcher thread with sigwait, which hands them
// to a callback (that posts to the engine's main-thread queue).
class QuitSignals {
public:
    // In main, before any other thread starts: threads inherit the blocked set. A signal that
    // comes before the watcher runs waits for it. SIGPIPE and SIGXFSZ are ignored from here
    // on: a write to a closed pipe or beyond the file size limit fails like any other.
    static void Block();
    explicit QuitSignals(std::function<void(int signal)> onSignal);
    // Stops and joins the watcher; the signals stay blocked for the rest of the exit.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    static const char* Name(int signal);

private:
    std::function<void(int)> onSignal_;
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

}  // namespace evolve
