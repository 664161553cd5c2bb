#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace evolve::test {

// Collects every engine log line written while it lives (one at a time per process), so a
// test can check that bad input was reported and not just swallowed.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines() const;
    // True when some line contains every one of the parts.
    bool Contains(std::initializer_list<std::string_view> parts) const;
    void Clear();
};

}  // namespace evolve::test
