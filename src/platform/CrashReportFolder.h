#pragma once

#include <string>
#include <vector>

#include "platform/CrashCapture.h"
#include "platform/CrashReports.h"
#include "platform/DataFolder.h"

namespace evolve {

// The reports the crash capture left in DATA_DIR/crashes/ in earlier runs, read once at start.
// Beyond 20 the oldest files are deleted (the crash handler keeps to 20 as it adds one). A
// sent report's file is deleted. Only regular files inside the folder are read or deleted: a
// link (or crashes/ itself as a link) is skipped with a line. Names in the backtrace are
// demangled here, since the crash handler could not.
class CrashReportFolder : public CrashReportStore {
public:
    static constexpr size_t kMaxReports = CrashCapture::kMaxReports;
    static constexpr size_t kMaxReportBytes = 64 * 1024;

    explicit CrashReportFolder(const std::string& dataDir);
    const std::vector<CrashReport>& Reports() const override { return reports_; }
    void MarkSent(const std::string& id) override;

    // "crash-EPOCH-PID.txt" -> EPOCH; false for any other name.
    static bool ParseName(const std::string& name, int64_t& epoch);
    // Local "YYYY-MM-DD HH:MM:SS".
    static std::string LocalTimeText(int64_t epoch);

private:
    DataFolder folder_;
    std::vector<CrashReport> reports_;
};

}  // namespace evolve
