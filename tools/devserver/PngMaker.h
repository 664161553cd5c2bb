#pragma once

#include <string>

namespace evolve::devserver {

// A valid, tiny PNG of any size (one bit per pixel, all black): a picture far too big to
// decode that still passes every size cap on the wire.
std::string BlankPng(unsigned width, unsigned height);

}  // namespace evolve::devserver
