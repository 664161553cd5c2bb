/*
 * Checks, decodes and stores PNG pictures, with the slow work done by a PictureWorker. Decode,
 * ReadFile and WriteFile each wrap their work in a function that Queue appends to jobs_; Loop
 * takes the jobs in order and runs them outside the lock. Each result is filled in privately and
 * then moved into the shared job by a function given to post_. The queue and the stop flag are
 * guarded by mutex_, and the codec is held by reference, so it must outlive the worker.
 */
#include "platform/Picture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace evolve {

std::optional<std::pair<int, int>> PngSides(std::string_view bytes) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature, then the IHDR chunk: length, type, width, height (big-endian).
    if (bytes.size() < 24) return std::nullopt;
    for (size_t i = 0; i < 8; ++i)
        if (static_cast<unsigned char>(bytes[i]) != kSignature[i]) return std::nullopt;
    // Bytes 0 to 7 are the signature, 8 to 11 the chunk length, 12 to 15 its type, then width at
    // 16 and height at 20, which makes the 24 bytes required above.
    if (bytes.substr(12, 4) != "IHDR") return std::nullopt;
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    uint32_t w = be32(16), h = be32(20);
    // The upper bound keeps both sides within int for the casts below.
    if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return std::nullopt;
    return std::make_pair(int(w), int(h));
}

bool DecodeBounded(const PngCodec& codec, std::string_view png, const PictureLimits& limits,
                   Picture& out, std::string& error) {
    // The checks run from cheapest to dearest: byte count, header, then the decode itself.
    if (png.size() > limits.maxBytes) {
        error = "picture of " + std::to_string(png.size()) + " bytes is over the limit";
        return false;
    }
    auto sides = PngSides(png);
    if (!sides) {
        error = "not a PNG picture";
        return false;
    }
    if (sides->first > limits.maxSide || sides->second > limits.maxSide) {
        error = "picture of " + std::to_string(sides->first) + "x" +
                std::to_string(sides->second) + " is over " + std::to_string(limits.maxSide) +
                "x" + std::to_string(limits.maxSide);
        return false;
    }
    // Decoded into a local, so out keeps its old value on every failure.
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
    // Refuses "." and "..", which name folders, and longer runs of dots with them.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) return false;
    for (char c : name) {
        // Without the unsigned cast, UTF-8 bytes could be negative and would be refused as control
        // characters.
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
        // Set under the lock so that the worker cannot miss it between testing its wait condition
        // and going to sleep.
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

// With threads this runs until stopping_ is set and the queue is empty; without them it drains the
// queue and returns to Queue. Jobs still queued when stopping_ is set are taken out without
// running, and their done stays false.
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
        // Released during the work so that Queue never makes the main thread wait for a decode or
        // a disk.
        lock.unlock();
        if (!job->cancelled && !stop) {
            // The work fills a private copy; the shared job changes on the main thread only.
            auto result = std::make_shared<PictureJob>();
            work(*result);
            // Captures only the two shared pointers, not the worker, so it may still run after the
            // worker is gone.
            post_([job, result] {
                // Tested again here because the job may have been cancelled while the work ran.
                if (job->cancelled) return;
                job->ok = result->ok;
                job->picture = std::move(result->picture);
                job->error = std::move(result->error);
                // Set last, once the results are in place.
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

std::shared_ptr<PictureJob> PictureWorker::ReadFile(std::string path, PictureLimits limits) {
    return Queue([this, path = std::move(path), limits](PictureJob& r) {
        // The error_code overloads report failure without throwing; an exception leaving the
        // worker thread would end the program.
        std::error_code ec;
        auto size = std::filesystem::file_size(path, ec);
        if (ec) {
            r.error = "cannot read " + path + ": " + ec.message();
            return;
        }
        // Asked before reading, so an oversized file is not loaded; DecodeBounded checks the bytes
        // actually read once more.
        if (size > limits.maxBytes) {
            r.error = path + " is over the picture size limit";
            return;
        }
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The iterators read the stream buffer directly and leave the stream's state alone, so
        // this catches a file that did not open.
        if (!in && !in.eof()) {
            r.error = "cannot read " + path;
            return;
        }
        r.ok = DecodeBounded(codec_, bytes, limits, r.picture, r.error);
    });
}

std::shared_ptr<PictureJob> PictureWorker::WriteFile(std::string path, Picture picture) {
    return Queue([this, path = std::move(path), picture = std::move(picture)](PictureJob& r) {
        std::string png;
        if (!codec_.Encode(picture, png, r.error)) return;
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (ec) {
            r.error = "cannot create the folder of " + path + ": " + ec.message();
            return;
        }
        // The temporary file sits in the same folder, so the rename stays within one file system
        // and readers see the old file or the new one, not half of one.
        std::string temp = path + ".part";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(png.data(), std::streamsize(png.size()));
            // Pushes out buffered bytes so that a write error shows in the test below. The stream
            // closes with this block, before the rename.
            out.flush();
            if (!out) {
                r.error = "cannot write " + temp;
                out.close();
                fs::remove(temp, ec);
                return;
            }
        }
        fs::rename(temp, path, ec);
        if (ec) {
            // The message is built first because the remove below overwrites ec.
            r.error = "cannot replace " + path + ": " + ec.message();
            fs::remove(temp, ec);
            return;
        }
        r.ok = true;
    });
}

}  // namespace evolve
