#pragma once

#include <string>
#include <string_view>

namespace evolve {

// Fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) leave a report in DATA_DIR/crashes/
// named crash-EPOCH-PID.txt (at most kMaxReports of them): local time, signal, a backtrace and the
// last log lines. The handler runs on its own stack (of the thread that installed it; other threads
// use theirs) with async-signal-safe calls only, then restores the default action and re-raises, so
// the process dies as it would have (exit status and core dump unchanged).
class CrashCapture {
public:
    static constexpr size_t kKeptLines = 64;
    static constexpr size_t kLineBytes = 240;
    // Reports kept in the folder: the crash that adds one deletes the oldest beyond this.
    static constexpr size_t kMaxReports = 20;

    // Once, early in main. The folder is made only by a crash. False (logged) when its path
    // does not fit the handler's buffers: nothing installed.
    static bool Install(const std::string& dataDir, std::string_view program);
    // Keeps the line in the ring the report prints (the log feeds it once installed).
    static void KeepLine(std::string_view prefix, std::string_view line);
    // A real SIGSEGV: a write to a page that may not be touched (the script's `crash`).
    [[noreturn]] static void CrashNow();
};

}  // namespace evolve
