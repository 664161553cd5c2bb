#include "engine/sdl/SdlPngCodec.h"
#include "engine/sdl/SdlImage.h"
#include "engine/sdl/PngFile.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace evolve {
namespace {

// An SDL stream that appends what is written to a string.
struct StringSink {
    std::string* out;
};

size_t SinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* sink = static_cast<StringSink*>(rw->hidden.unknown.data1);
    sink->out->append(static_cast<const char*>(data), size * count);
    return count;
}

Sint64 SinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* sink = static_cast<StringSink*>(rw->hidden.unknown.data1);
    // Only "where am I" makes sense for an append-only sink.
    if (whence == RW_SEEK_CUR && offset == 0) return Sint64(sink->out->size());
    if (whence == RW_SEEK_END && offset == 0) return Sint64(sink->out->size());
    return SDL_SetError("seek on a PNG sink");
}

Sint64 SinkSize(SDL_RWops* rw) {
    return Sint64(static_cast<StringSink*>(rw->hidden.unknown.data1)->out->size());
}

size_t SinkRead(SDL_RWops*, void*, size_t, size_t) {
    return 0;
}

int SinkClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

// Reads past the end of the bytes do not fail the decoder: it skips a chunk it does not know
// by reading its whole length (a chunk that claims 2 GiB costs seconds), and a picture that
// stops before its end chunk makes it read the last chunk again and again, forever. So every
// chunk must lie whole inside the bytes, up to and with the end chunk; what follows the end
// chunk is ignored.
bool ChunksFit(std::string_view png, std::string& error) {
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
        return v;
    };
    size_t at = 8;  // after the signature
    while (at + 12 <= png.size()) {
        uint32_t length = be32(at);
        if (length > png.size() - at - 12) {
            error = "PNG chunk of " + std::to_string(length) + " bytes runs past the end";
            return false;
        }
        if (png.substr(at + 4, 4) == "IEND") return true;
        at += 12 + size_t(length);
    }
    error = "PNG ends before its end chunk";
    return false;
}

}  // namespace

namespace {

// Decodes with the given reader and takes the pixels; `kind` names the format in errors.
bool Load(SDL_RWops* rw, SDL_Surface* (*reader)(SDL_RWops*), const char* kind, Picture& out,
          std::string& error) {
    SDL_Surface* loaded = reader(rw);
    SDL_RWclose(rw);
    if (!loaded) {
        error = std::string(kind) + " does not decode: " + SDL_GetError();
        return false;
    }
    if (!TakeRgba(loaded, out.width, out.height, out.rgba, error)) {
        error = std::string(kind) + " does not convert: " + error;
        return false;
    }
    return true;
}

}  // namespace

bool SdlPngCodec::Decode(std::string_view png, Picture& out, std::string& error) const {
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), int(png.size()));
    if (!rw) {
        error = SDL_GetError();
        return false;
    }
    if (SdlImage().isJPG(rw)) {
        // The same rule as for PNG below: the decoder is only given whole segments.
        if (!JpegSides(png)) {
            SDL_RWclose(rw);
            error = "JPEG is cut short, has segments past its end or too many scans";
            return false;
        }
        return Load(rw, SdlImage().LoadJPG_RW, "JPEG", out, error);
    }
    if (!SdlImage().isPNG(rw)) {
        SDL_RWclose(rw);
        error = "not a PNG or JPEG picture";
        return false;
    }
    if (!ChunksFit(png, error)) {
        SDL_RWclose(rw);
        return false;
    }
    return Load(rw, SdlImage().LoadPNG_RW, "PNG", out, error);
}

bool SdlPngCodec::Encode(const Picture& picture, std::string& png, std::string& error) const {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != size_t(picture.width) * size_t(picture.height) * 4) {
        error = "no picture to encode";
        return false;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(picture.rgba.data()), picture.width, picture.height, 32,
        picture.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(surface);
        error = SDL_GetError();
        return false;
    }
    std::string bytes;
    StringSink sink{&bytes};
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &sink;
    rw->write = SinkWrite;
    rw->read = SinkRead;
    rw->seek = SinkSeek;
    rw->size = SinkSize;
    rw->close = SinkClose;
    int status = SdlImage().SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (status != 0 || bytes.empty()) {
        error = std::string("PNG does not encode: ") + SDL_GetError();
        return false;
    }
    png = std::move(bytes);
    return true;
}

}  // namespace evolve
