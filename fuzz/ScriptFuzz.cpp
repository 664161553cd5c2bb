// Automation scripts are files a tester writes by hand: any text parses or fails with a
// message, never crashes or hangs.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Script.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (evolve::Log::SetQuiet(true), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    evolve::Script script;
    std::string error;
    bool ok = script.Parse(text, error);
    if (!ok && error.empty()) std::abort();
    // The message names the line and stays readable, whatever the input held.
    if (error.size() > 4096) std::abort();
    return 0;
}
