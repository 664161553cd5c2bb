#pragma once

#include <string>

namespace evolve {

// The system's URL opener: http and https addresses only, handed to the desktop's opener as one
// argument (no shell). A refused address opens nothing and logs one line.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the address was accepted and handed on.
    virtual bool Open(const std::string& url) = 0;
};

}  // namespace evolve
