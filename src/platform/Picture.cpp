#include "platform/Picture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/DataFolder.h"

namespace evolve {

std::optional<std::pair<int, int>> PngSides(std::string_view bytes) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature, then the IHDR chunk: length, type, width, height (big-endian).
    if (bytes.size() < 24) return std::nullopt;
    for (size_t i = 0; i < 8; ++i)
        if (static_cast<unsigned char>(bytes[i]) != kSignature[i]) return std::nullopt;
    if (bytes.substr(12, 4) != "IHDR") return std::nullopt;
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
    return std::make_pair(int(w), int(h));
}

std::optional<std::pair<int, int>> JpegSides(std::string_view bytes) {
    auto byte = [&](size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (bytes.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
    std::optional<std::pair<int, int>> sides;
    int scans = 0;
    size_t at = 2;
    while (at + 2 <= bytes.size()) {
        if (byte(at) != 0xFF) return std::nullopt;
        unsigned char marker = byte(at + 1);
        if (marker == 0xFF) {  // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == 0xD9) {  // end of image
            if (!sides || scans == 0) return std::nullopt;
            return sides;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (at + 4 > bytes.size()) return std::nullopt;
        size_t length = size_t(byte(at + 2)) << 8 | byte(at + 3);
        if (length < 2 || length > bytes.size() - at - 2) return std::nullopt;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (sides || length < 8) return std::nullopt;  // one frame per picture
            int h = int(byte(at + 5)) << 8 | byte(at + 6);
            int w = int(byte(at + 7)) << 8 | byte(at + 8);
            if (w == 0 || h == 0) return std::nullopt;
            sides = std::make_pair(w, h);
        }
        at += 2 + length;
        if (marker != 0xDA) continue;
        // A scan: its coded data runs to the next marker that is not a stuffed 0xFF00 or a
        // restart marker.
        if (!sides || ++scans > JpegLimits::kMaxScans) return std::nullopt;
        while (at + 1 < bytes.size()) {
            if (byte(at) == 0xFF) {
                unsigned char next = byte(at + 1);
                if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) break;
                at += 2;
            } else {
                ++at;
            }
        }
    }
    return std::nullopt;  // no end marker
}

std::optional<std::pair<int, int>> PictureSides(std::string_view bytes) {
    if (auto png = PngSides(bytes)) return png;
    return JpegSides(bytes);
}

bool DecodeBounded(const PngCodec& codec, std::string_view png, const PictureLimits& limits,
                   Picture& out, std::string& error) {
    if (png.size() > limits.maxBytes) {
        error = "picture of " + std::to_string(png.size()) + " bytes is over the limit";
        return false;
    }
    auto sides = PictureSides(png);
    if (!sides) {
        error = "not a PNG or JPEG picture";
        return false;
    }
    if (sides->first > limits.maxSide || sides->second > limits.maxSide) {
        error = "picture of " + std::to_string(sides->first) + "x" +
                std::to_string(sides->second) + " is over " + std::to_string(limits.maxSide) +
                "x" + std::to_string(limits.maxSide);
        return false;
    }
    Picture p;
    if (!codec.Decode(png, p, error)) return false;
    // The header said one thing; the pixels must agree with the limits too.
    if (p.width <= 0 || p.height <= 0 || p.width > limits.maxSide || p.height > limits.maxSide ||
        p.rgba.size() != size_t(p.width) * size_t(p.height) * 4) {
        error = "picture does not decode to a usable size";
        return false;
    }
    out = std::move(p);
    return true;
}

bool SafeFileName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

PictureWorker::PictureWorker(const PngCodec& codec, MainThreadPost post)
    : codec_(codec), post_(std::move(post)) {
    if (kThreads) thread_ = std::thread([this] { Loop(); });
}

PictureWorker::~PictureWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::shared_ptr<PictureJob> PictureWorker::Queue(Work work) {
    auto job = std::make_shared<PictureJob>();
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back(job, std::move(work));
    }
    changed_.notify_all();
    // Without threads the work runs here, between frames; its result still lands through the
    // main-thread queue, so the job is done no sooner than on the desktop.
    if (!kThreads) Loop();
    return job;
}

void PictureWorker::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (kThreads) changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        // Plain variables, not a structured binding: clang 14 cannot capture bindings.
        std::shared_ptr<PictureJob> job = std::move(jobs_.front().first);
        Work work = std::move(jobs_.front().second);
        jobs_.pop_front();
        bool stop = stopping_;
        lock.unlock();
        if (!job->cancelled && !stop) {
            // The work fills a private copy; the shared job changes on the main thread only.
            auto result = std::make_shared<PictureJob>();
            work(*result);
            post_([job, result] {
                if (job->cancelled) return;
                job->ok = result->ok;
                job->picture = std::move(result->picture);
                job->error = std::move(result->error);
                job->done = true;
            });
        }
        lock.lock();
    }
}

std::shared_ptr<PictureJob> PictureWorker::Decode(std::string png, PictureLimits limits) {
    return Queue([this, png = std::move(png), limits](PictureJob& r) {
        r.ok = DecodeBounded(codec_, png, limits, r.picture, r.error);
    });
}

std::shared_ptr<PictureJob> PictureWorker::ReadFile(std::string folder, std::string relative,
                                                    PictureLimits limits) {
    return Queue(
        [this, folder = std::move(folder), relative = std::move(relative), limits](PictureJob& r) {
            DataFolder data = DataFolder::Open(folder, false, r.error);
            if (!data.IsOpen()) return;
            std::string bytes;
            switch (data.Read(relative, limits.maxBytes + 1, bytes, r.error)) {
                case DataFolder::ReadResult::Ok:
                    break;
                case DataFolder::ReadResult::Missing:
                    r.error = data.PathOf(relative) + " is missing";
                    return;
                default:
                    return;
            }
            if (bytes.size() > limits.maxBytes) {
                r.error = data.PathOf(relative) + " is over the picture size limit";
                return;
            }
            r.ok = DecodeBounded(codec_, bytes, limits, r.picture, r.error);
        });
}

std::shared_ptr<PictureJob> PictureWorker::WriteFile(std::string folder, std::string relative,
                                                     Picture picture) {
    return Queue([this, folder = std::move(folder), relative = std::move(relative),
                  picture = std::move(picture)](PictureJob& r) {
        std::string png;
        if (!codec_.Encode(picture, png, r.error)) return;
        DataFolder data = DataFolder::Open(folder, true, r.error);
        r.ok = data.IsOpen() && data.Write(relative, png, r.error);
    });
}

}  // namespace evolve
