/*
 * Gathers log lines in one process-wide list under a mutex, since the capture hook is a plain
 * function without an object. The constructor empties the list before it installs the hook, and
 * the destructor takes the hook out.
 */
#include "support/LogCapture.h"

#include <mutex>

#include "platform/Log.h"

namespace evolve::test {
namespace {

std::mutex gMutex;
std::vector<std::string> gLines;

void Collect(std::string_view line) {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.emplace_back(line);
}

}  // namespace

LogCapture::LogCapture() {
    Clear();
    Log::SetCapture(&Collect);
}

LogCapture::~LogCapture() {
    Log::SetCapture(nullptr);
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(gMutex);
    return gLines;
}

bool LogCapture::Contains(std::initializer_list<std::string_view> parts) const {
    // Searches a copy, so the mutex is free during the matching.
    for (const std::string& line : Lines()) {
        bool all = true;
        for (std::string_view p : parts) all = all && line.find(p) != std::string::npos;
        if (all) return true;
    }
    return false;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(gMutex);
    gLines.clear();
}

}  // namespace evolve::test
