#pragma once

#include <string>
#include <vector>

#include "platform/CrashReports.h"

namespace evolve {

// The reports the crash capture left in DATA_DIR/crashes/ in earlier runs, read once at start.
// Beyond 20 the oldest files are deleted. A sent report's file is deleted. Names in the
// backtrace are demangled here, since the crash handler could not.
class CrashReportFolder : public CrashReportStore {
public:
    static constexpr size_t kMaxReports = 20;
    static constexpr size_t kMaxReportBytes = 64 * 1024;

    explicit CrashReportFolder(const std::string& dataDir);
    const std::vector<CrashReport>& Reports() const override { return reports_; }
    void MarkSent(const std::string& id) override;

    // "crash-EPOCH-PID.txt" -> EPOCH; false for any other name.
    static bool ParseName(const std::string& name, int64_t& epoch);
    // Local "YYYY-MM-DD HH:MM:SS".
    static std::string LocalTimeText(int64_t epoch);

private:
    std::string dir_;
    std::vector<CrashReport> reports_;
};

}  // namespace evolve
