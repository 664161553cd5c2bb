#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Http.h"
#include "platform/Threads.h"

namespace evolve {

// A decoded picture: RGBA bytes, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// What a picture from outside may be: its encoded size and its sides.
struct PictureLimits {
    size_t maxBytes = size_t(4) << 20;
    int maxSide = 2048;
};

// PNG encoding and decoding. The front end provides it (SDL_image); calls may come from any
// thread.
class PngCodec {
public:
    virtual ~PngCodec() = default;
    virtual bool Decode(std::string_view png, Picture& out, std::string& error) const = 0;
    virtual bool Encode(const Picture& picture, std::string& png, std::string& error) const = 0;
};

// The sides a PNG's header claims, read without decoding; nothing when it is no PNG.
std::optional<std::pair<int, int>> PngSides(std::string_view bytes);

// Decodes only what fits the limits: the header is checked before any pixel is made, so a
// huge picture costs nothing.
bool DecodeBounded(const PngCodec& codec, std::string_view png, const PictureLimits& limits,
                   Picture& out, std::string& error);

// A name that may be used as one file-name component: not empty, not only dots, no path
// separator, no NUL or control character, at most 255 bytes.
bool SafeFileName(std::string_view name);

// Shared state of one picture job; like HttpRequest, done and the results are written on the
// main thread only, and a cancelled job never becomes done.
struct PictureJob {
    bool done = false;
    bool ok = false;
    Picture picture;
    std::string error;
    std::atomic<bool> cancelled{false};
    void Cancel() { cancelled = true; }
};

// Picture work off the main thread: decoding downloads, reading and writing the cache. One
// worker thread, joined (after the queued jobs) by the destructor; results arrive through the
// main-thread queue.
class PictureWorker {
public:
    PictureWorker(const PngCodec& codec, MainThreadPost post);
    ~PictureWorker();
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    std::shared_ptr<PictureJob> Decode(std::string png, PictureLimits limits = {});
    // A missing file, one too big or one that does not decode: not ok.
    std::shared_ptr<PictureJob> ReadFile(std::string path, PictureLimits limits = {});
    // Encodes as PNG and replaces the file whole (a temporary file, then a rename); the folder
    // is created when missing.
    std::shared_ptr<PictureJob> WriteFile(std::string path, Picture picture);

private:
    using Work = std::function<void(PictureJob&)>;
    std::shared_ptr<PictureJob> Queue(Work work);
    void Loop();

    const PngCodec& codec_;
    MainThreadPost post_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::shared_ptr<PictureJob>, Work>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace evolve
