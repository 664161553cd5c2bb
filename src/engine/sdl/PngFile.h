#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Surface;

namespace evolve {

// A decoded picture: RGBA bytes, rows top first.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Converts a decoded surface to RGBA rows, top first, and frees it. False with SDL's reason
// when the conversion fails.
bool TakeRgba(SDL_Surface* loaded, int& width, int& height, std::vector<uint8_t>& rgba,
              std::string& error);

// Reads a PNG (or any format SDL_image knows). False with a message when it does not decode.
bool LoadPng(const std::string& path, PngImage& out, std::string& error);

}  // namespace evolve
