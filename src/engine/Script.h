#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace evolve {

class Engine;
class Frontend;
class WallClock;

// The automation script: one command per line, '#' starts a comment. Every command goes
// through the real input path (world -> screen through the main camera -> UI routing).
class Script {
public:
    struct Command {
        int line = 0;
        std::string name;
        std::vector<std::string> args;
        std::string rest;  // the text after the first argument (pref-string values)
    };
    enum class Status { Running, Finished, Failed };

    // False with a message (naming the line) when the text does not parse.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);

    // Before each frame: runs commands until one needs frames. dt is the coming frame's time.
    Status BeforeFrame(Engine& engine, Frontend& frontend, WallClock& clock, double dt);
    const std::string& Error() const { return error_; }
    // After a failure: drops the commands not run yet, so lines parsed later run again.
    void ClearFailure();

private:
    Status Fail(const Command& c, const std::string& why);
    bool Start(const Command& c, Engine& engine, Frontend& frontend, WallClock& clock);
    Vec2 WorldArg(Engine& engine, const Command& c, size_t i) const;

    std::vector<Command> commands_;
    size_t next_ = 0;
    std::string error_;
    bool failed_ = false;
    // The command in progress: a press, `moves` moves and a release, one per frame; or a wait.
    struct Gesture {
        Vec2 from, to;
        int64_t moves = 0;
        int64_t next = 0;
        bool active = false;
    };
    Gesture gesture_;
    double waitLeft_ = 0;
    int64_t framesLeft_ = 0;
    // `sleep`: real seconds, for what happens outside game time (a server's answer).
    std::optional<std::chrono::steady_clock::time_point> sleepUntil_;
};

}  // namespace evolve
