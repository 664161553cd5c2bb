#pragma once

#include "platform/UrlOpener.h"

namespace evolve {

// The page's URL opener: http and https addresses in a new tab (no opener link back to the
// game). A refused address opens nothing and logs one line.
class WebUrlOpener : public UrlOpener {
public:
    bool Open(const std::string& url) override;
};

}  // namespace evolve
