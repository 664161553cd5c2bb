#include "platform/web/WebUrlOpener.h"

#include <emscripten.h>

#include "platform/Log.h"
#include "platform/XdgUrlOpener.h"

namespace evolve {
namespace {

// clang-format off
EM_JS(void, evolve_open_tab, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});
// clang-format on

}  // namespace

bool WebUrlOpener::Open(const std::string& url) {
    // The desktop's rule, word for word: the same addresses are refused for the same reasons.
    std::string why = XdgUrlOpener::Refusal(url);
    if (!why.empty()) {
        Log::Warn("url opener: refused '" + Log::Sanitize(url, 200) + "': " + why);
        return false;
    }
    evolve_open_tab(url.c_str());
    return true;
}

}  // namespace evolve
