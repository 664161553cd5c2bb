#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace evolve {

// A decoded picture: RGBA bytes, rows top first.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Reads a PNG (or any format SDL_image knows). False with a message when it does not decode.
bool LoadPng(const std::string& path, PngImage& out, std::string& error);

}  // namespace evolve
