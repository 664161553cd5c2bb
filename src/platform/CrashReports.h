#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace evolve {

// A crash report written by an earlier run (DATA_DIR/crashes/).
struct CrashReport {
    std::string id;        // its file name: stable across runs
    int64_t time = 0;      // seconds since the epoch, when the crash happened
    std::string timeText;  // the same as local "YYYY-MM-DD HH:MM:SS"
    std::string text;      // the report: signal, backtrace with function names, last log lines
};

// The reports of earlier runs that were not sent yet, oldest first. At most 20 are kept.
class CrashReportStore {
public:
    virtual ~CrashReportStore() = default;
    virtual const std::vector<CrashReport>& Reports() const = 0;
    // The report reached the server: it leaves the list and is never offered again.
    virtual void MarkSent(const std::string& id) = 0;
};

}  // namespace evolve
