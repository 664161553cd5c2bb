/*
 * Turns the crash files of earlier runs into a list of texts ready to send. The constructor does
 * the disk work in one pass: it lists the folder, keeps the names that parse, sorts them by age,
 * deletes the surplus, then reads and cleans the rest into reports_. MarkSent later removes one
 * entry together with its file. Both go through folder_, which stays closed when there is nothing
 * to read.
 */
#include "platform/CrashReportFolder.h"

#include <cxxabi.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "platform/Log.h"
#include "platform/PeerText.h"

namespace evolve {
namespace {

// Nineteen digits can still exceed int64_t (its maximum is 9223372036854775807), so ParseName also
// checks the result of the conversion.
bool AllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 19 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "prog(_ZN6evolve12CrashCapture8CrashNowEv+0x2a) [0x55d0]" ->
// "prog(evolve::CrashCapture::CrashNow()+0x2a) [0x55d0]"
std::string DemangleLine(const std::string& line) {
    size_t open = line.find("(_Z");
    if (open == std::string::npos) return line;
    // The symbol ends at the offset's '+', or at ')' when there is no offset. In the example
    // above, open is 4 and the symbol runs from index 5 up to the '+'.
    size_t end = line.find_first_of("+)", open);
    if (end == std::string::npos) return line;
    std::string symbol = line.substr(open + 1, end - open - 1);
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer that the caller owns, hence std::free as the
    // deleter.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), std::free);
    if (status != 0 || !name) return line;
    return line.substr(0, open + 1) + name.get() + line.substr(end);
}

// A damaged file must not put control characters or half a megabyte on the wire.
std::string CleanText(std::string raw) {
    // Must be taken before ValidUtf8 shortens raw. The constructor reads one byte over the limit,
    // so 65537 bytes here mean that the file was longer.
    bool cut = raw.size() > CrashReportFolder::kMaxReportBytes;
    // Sent as a text message, which the server refuses unless it is UTF-8: the cut falls
    // between two characters and bytes that are not UTF-8 are replaced.
    raw = ValidUtf8(raw, CrashReportFolder::kMaxReportBytes);
    std::string out;
    out.reserve(raw.size() + 32);
    size_t start = 0;
    while (start < raw.size()) {
        size_t nl = raw.find('\n', start);
        std::string line =
            raw.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        for (char& c : line) {
            unsigned char u = static_cast<unsigned char>(c);
            // Bytes from 0x80 up stay, since they belong to UTF-8 characters. A '\r' becomes '?'
            // too.
            if ((u < 0x20 && c != '\t') || u == 0x7f) c = '?';
        }
        out += DemangleLine(line);
        if (nl == std::string::npos) break;
        out += '\n';
        start = nl + 1;
    }
    if (cut) out += "\n[report cut at 64 KiB]";
    return out;
}

}  // namespace

// For "crash-1700000000-42.txt" the middle is "1700000000-42" and epoch becomes 1700000000. The
// process id is only checked to be digits.
bool CrashReportFolder::ParseName(const std::string& name, int64_t& epoch) {
    constexpr std::string_view kPrefix = "crash-", kSuffix = ".txt";
    // With at least one character between prefix and suffix, the size subtractions below cannot
    // wrap.
    if (name.size() <= kPrefix.size() + kSuffix.size() ||
        name.compare(0, kPrefix.size(), kPrefix) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
        return false;
    std::string_view middle(name);
    middle = middle.substr(kPrefix.size(), middle.size() - kPrefix.size() - kSuffix.size());
    // Splits at the first dash. A second one ends up in pidText and fails the digit test, so
    // "crash-1-2-3.txt" is refused.
    size_t dash = middle.find('-');
    if (dash == std::string_view::npos) return false;
    std::string_view epochText = middle.substr(0, dash), pidText = middle.substr(dash + 1);
    if (!AllDigits(epochText) || !AllDigits(pidText)) return false;
    auto [p, ec] = std::from_chars(epochText.data(), epochText.data() + epochText.size(), epoch);
    return ec == std::errc();
}

std::string CrashReportFolder::LocalTimeText(int64_t epoch) {
    std::time_t t = std::time_t(epoch);
    std::tm local{};
    // An epoch of up to 19 digits can name a year too large for tm, and localtime_r then returns
    // null.
    if (!localtime_r(&t, &local)) return "1970-01-01 00:00:00";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

CrashReportFolder::CrashReportFolder(const std::string& dataDir) {
    std::string error;
    DataFolder data = DataFolder::Open(dataDir, false, error);
    // No folder just means that no crash has been recorded, so this returns without a warning.
    if (!data.IsOpen() || data.KindOf("crashes") == DataFolder::Kind::Missing) return;
    // A link in place of the folder would have us send (and then delete) files from anywhere.
    folder_ = data.Sub("crashes", false, error);
    if (!folder_.IsOpen()) {
        Log::Warn("crash reports: " + error + "; no report is read from it");
        return;
    }
    std::vector<CrashReport> found;
    for (const auto& [name, kind] : folder_.List(error)) {
        CrashReport r;
        r.id = name;
        // Files with other names are neither read nor deleted, and do not count towards the limit.
        if (!ParseName(r.id, r.time)) continue;
        if (kind != DataFolder::Kind::Regular) {
            Log::Warn("crash reports: " + folder_.PathOf(Log::Sanitize(name, 64)) + " is " +
                      DataFolder::KindText(kind) + "; skipped");
            continue;
        }
        found.push_back(std::move(r));
    }
    // A listing that broke off still leaves the entries found so far, and they are used.
    if (!error.empty()) Log::Warn("crash reports: " + error);
    // The id breaks ties between crashes of the same second, which keeps the order the same on
    // each start.
    std::sort(found.begin(), found.end(), [](const CrashReport& a, const CrashReport& b) {
        return a.time != b.time ? a.time < b.time : a.id < b.id;
    });
    // Done before reading, so surplus files are never loaded. With 23 found, extra is 3 and the
    // first three, the oldest, go.
    if (found.size() > kMaxReports) {
        size_t extra = found.size() - kMaxReports;
        for (size_t i = 0; i < extra; ++i) folder_.Remove(found[i].id, error);
        found.erase(found.begin(), found.begin() + long(extra));
        Log::Info("crash reports: " + std::to_string(extra) + " oldest deleted, " +
                  std::to_string(kMaxReports) + " kept");
    }
    for (CrashReport& r : found) {
        std::string raw;
        // Missing and Failed leave raw empty and so fall into the blank test below. Refused is
        // handled apart, because that file must stay where it is.
        DataFolder::ReadResult read = folder_.Read(r.id, kMaxReportBytes + 1, raw, error);
        if (read == DataFolder::ReadResult::Refused) {
            Log::Warn("crash reports: " + error + "; skipped");
            continue;
        }
        if (raw.find_first_not_of(" \t\r\n") == std::string::npos) {
            // Nothing to send: the crash stopped before a line was written, or the file is gone.
            Log::Warn("crash reports: " + r.id + " is empty or unreadable; deleted");
            folder_.Remove(r.id, error);
            continue;
        }
        r.text = CleanText(std::move(raw));
        r.timeText = LocalTimeText(r.time);
        reports_.push_back(std::move(r));
    }
    if (!reports_.empty())
        Log::Info("crash reports: " + std::to_string(reports_.size()) +
                  " from earlier runs waiting, oldest " + reports_.front().timeText + " (" +
                  reports_.front().id + ")");
}

// Only an id from the list leads to a deletion, so an unknown id or a second call does nothing.
void CrashReportFolder::MarkSent(const std::string& id) {
    auto it = std::find_if(reports_.begin(), reports_.end(),
                           [&](const CrashReport& r) { return r.id == id; });
    if (it == reports_.end()) return;
    std::string error;
    if (!folder_.Remove(id, error)) Log::Warn("crash reports: cannot delete sent report: " + error);
    // Comes last because id may refer to the string inside this very entry.
    reports_.erase(it);
}

}  // namespace evolve
