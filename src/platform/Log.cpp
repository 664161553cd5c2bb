/*
 * Sends each log line to up to four places: stderr, an append-mode file, a capture hook and a
 * recorder. The level functions only choose a prefix and a severity, and Write does the rest. The
 * sinks and switches are globals guarded by gMutex, which the setters take too, so a change falls
 * between two messages. Sanitize touches none of that state and logs nothing itself.
 */
#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace evolve {
namespace {

std::mutex gMutex;
FILE* gFile = nullptr;
bool gQuiet = false;
bool gProblemsOnly = false;
Log::Capture gCapture = nullptr;
Log::Recorder gRecorder = nullptr;

enum class Severity { Plain, Problem };

// Both hooks run while gMutex is held and the mutex is not recursive, so a hook that logs or calls
// a setter would deadlock. The capture hook gets the line without its prefix.
void Write(Severity severity, std::string_view prefix, std::string_view line) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gQuiet && (!gProblemsOnly || severity == Severity::Problem)) {
        std::fprintf(stderr, "%.*s%.*s\n", int(prefix.size()), prefix.data(), int(line.size()),
                     line.data());
    }
    if (gFile) {
        std::fprintf(gFile, "%.*s%.*s\n", int(prefix.size()), prefix.data(), int(line.size()),
                     line.data());
        // Flushed per line so that a crash does not lose lines still in the stdio buffer.
        std::fflush(gFile);
    }
    if (gCapture) gCapture(line);
    if (gRecorder) gRecorder(prefix, line);
}

// A cut at the length cap must not leave half a UTF-8 character behind.
void DropPartialCharacter(std::string& s) {
    size_t i = s.size();
    size_t continuation = 0;
    // Steps back over at most three continuation bytes, the most a UTF-8 character has. For E2 82,
    // cut from E2 82 AC, it counts one; the lead E2 needs two, so both bytes go.
    while (i > 0 && continuation < 3 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i == 0) return;
    unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    if (lead < 0xC0) return;
    size_t needed = lead >= 0xF0 ? 3 : (lead >= 0xE0 ? 2 : 1);
    if (continuation < needed) s.erase(i - 1);
}

}  // namespace

void Log::Info(std::string_view line) { Write(Severity::Plain, "", line); }
void Log::Warn(std::string_view line) { Write(Severity::Problem, "warning: ", line); }
void Log::Error(std::string_view line) { Write(Severity::Problem, "error: ", line); }
void Log::Debug(std::string_view line) { Write(Severity::Plain, "debug: ", line); }
void Log::PlainError(std::string_view line) { Write(Severity::Problem, "", line); }

bool Log::OpenFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(gMutex);
    // The old file is closed first, so a failed open leaves no log file at all.
    if (gFile) std::fclose(gFile);
    gFile = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
    return path.empty() || gFile != nullptr;
}

void Log::CloseFile() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFile) std::fclose(gFile);
    gFile = nullptr;
}

void Log::SetQuiet(bool quiet) {
    std::lock_guard<std::mutex> lock(gMutex);
    gQuiet = quiet;
}

void Log::SetTerminalProblemsOnly(bool problemsOnly) {
    std::lock_guard<std::mutex> lock(gMutex);
    gProblemsOnly = problemsOnly;
}

void Log::SetCapture(Capture capture) {
    std::lock_guard<std::mutex> lock(gMutex);
    gCapture = capture;
}

void Log::SetRecorder(Recorder recorder) {
    std::lock_guard<std::mutex> lock(gMutex);
    gRecorder = recorder;
}

std::string Log::Sanitize(std::string_view peerText, size_t maxLength) {
    std::string out;
    out.reserve(std::min(peerText.size(), maxLength) + 3);
    for (char c : peerText) {
        // Tested before adding, so text of exactly maxLength bytes gets no mark; the dots come on
        // top of the cap.
        if (out.size() >= maxLength) {
            DropPartialCharacter(out);
            out += "...";
            break;
        }
        unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return out;
}

}  // namespace evolve
