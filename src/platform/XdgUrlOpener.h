#pragma once

#include <string>
#include <string_view>

#include "platform/Process.h"
#include "platform/UrlOpener.h"

namespace evolve {

// Hands http and https addresses to `xdg-open` as its one argument.
class XdgUrlOpener : public UrlOpener {
public:
    explicit XdgUrlOpener(ProcessLauncher& launcher) : launcher_(launcher) {}
    bool Open(const std::string& url) override;

    // Empty when the address may be opened, else why not (for the log line).
    static std::string Refusal(std::string_view url);

private:
    ProcessLauncher& launcher_;
};

}  // namespace evolve
