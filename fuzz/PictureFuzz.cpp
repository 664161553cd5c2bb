// Promoted pictures (PNG or JPEG) come from a server and from the cache folder: any bytes either
// decode within the picture limits (and encode and decode again to the same pixels) or are refused
// with a reason, and reading them as a cache file gives the same answer as decoding them.
// The mutator repairs chunk checksums, so changed PNGs get past the decoder's first check.
#include <unistd.h>
#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdl/SdlPngCodec.h"
#include "platform/Log.h"
#include "platform/Picture.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

namespace fs = std::filesystem;
using namespace evolve;

void Check(bool condition) {
    if (!condition) std::abort();
}

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Rewrites the checksum of every whole chunk after the signature.
void RepairChecksums(uint8_t* data, size_t size) {
    size_t at = 8;
    while (at + 12 <= size) {
        uint32_t length = Be32(data + at);
        if (length > size - at - 12) return;
        uint32_t crc = uint32_t(crc32(0, data + at + 4, uInt(length + 4)));
        uint8_t* out = data + at + 8 + length;
        for (int i = 0; i < 4; ++i) out[i] = uint8_t(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

// The main-thread queue of the worker, drained by the run itself.
struct Mailbox {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::function<void()>> tasks;
    void Post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            tasks.push_back(std::move(task));
        }
        arrived.notify_all();
    }
    void RunUntil(const bool& done) {
        while (!done) {
            std::vector<std::function<void()>> now;
            {
                std::unique_lock lock(mutex);
                arrived.wait(lock, [&] { return !tasks.empty(); });
                now.swap(tasks);
            }
            for (auto& t : now) t();
        }
    }
};

struct World {
    SdlPngCodec codec;
    Mailbox mailbox;
    PictureWorker worker{codec, [this](std::function<void()> t) { mailbox.Post(std::move(t)); }};
    fs::path file;
    World() {
        Log::SetQuiet(true);
        std::error_code ec;
        fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        file = base / ("evolve-picture-fuzz-" + std::to_string(::getpid()) + ".png");
    }
    ~World() {
        std::error_code ec;
        fs::remove(file, ec);
    }
};

World& TheWorld() {
    static World world;
    return world;
}

bool SamePicture(const Picture& a, const Picture& b) {
    return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    // Now and then leave a checksum broken, so that path stays covered too.
    if (seed % 8 != 0) RepairChecksums(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = TheWorld();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const PictureLimits limits;

    Picture picture;
    std::string error;
    bool ok = DecodeBounded(w.codec, bytes, limits, picture, error);
    if (ok) {
        Check(picture.width >= 1 && picture.width <= limits.maxSide);
        Check(picture.height >= 1 && picture.height <= limits.maxSide);
        Check(picture.rgba.size() == size_t(picture.width) * size_t(picture.height) * 4);
        auto sides = PictureSides(bytes);
        Check(sides && sides->first == picture.width && sides->second == picture.height);
        // What the cache writes reads back as the same picture.
        std::string png, why;
        Check(w.codec.Encode(picture, png, why));
        Picture again;
        Check(DecodeBounded(w.codec, png, limits, again, why));
        Check(SamePicture(picture, again));
    } else {
        Check(!error.empty());
    }

    // The same bytes as a cache file: the worker's answer is the decoder's.
    {
        std::ofstream out(w.file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    auto job = w.worker.ReadFile(w.file.parent_path().string(), w.file.filename().string(), limits);
    w.mailbox.RunUntil(job->done);
    Check(job->ok == ok);
    if (ok) Check(SamePicture(job->picture, picture));
    return 0;
}
