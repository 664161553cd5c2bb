#include "engine/Script.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine/Engine.h"
#include "engine/Frontend.h"
#include "platform/Log.h"
#include "engine/Snapshot.h"
#include "platform/Clock.h"
#include "platform/CrashCapture.h"
#include "platform/PreferenceStore.h"

namespace evolve {
namespace {

struct Spec {
    const char* name;
    size_t minArgs, maxArgs;
};
constexpr Spec kCommands[] = {
    {"wait", 1, 1},         {"frames", 1, 1},   {"press", 2, 2},        {"move", 2, 2},
    {"release", 0, 0},      {"tap", 2, 2},      {"drag", 4, 5},         {"tap-tag", 1, 2},
    {"drag-tag", 3, 3},     {"click", 1, 1},    {"pause", 0, 0},        {"resume", 0, 0},
    {"focus-lost", 0, 0},   {"focus-gained", 0, 0}, {"quit", 0, 0},     {"clock", 1, 1},
    {"pref-int", 2, 2},     {"pref-string", 1, 1000}, {"dump", 1, 1},   {"screenshot", 1, 1},
    {"crash", 0, 0},
};

bool ToDouble(const std::string& s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && std::isfinite(out);
}

bool ToLong(const std::string& s, long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

bool Script::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read script " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), error);
}

bool Script::Parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        Command c;
        c.line = lineNo;
        if (!(words >> c.name)) continue;
        std::string w;
        while (words >> w) c.args.push_back(w);
        const Spec* spec = nullptr;
        for (const Spec& s : kCommands) {
            if (c.name == s.name) spec = &s;
        }
        if (!spec) {
            error = "script line " + std::to_string(lineNo) + ": unknown command '" + c.name + "'";
            return false;
        }
        if (c.args.size() < spec->minArgs || c.args.size() > spec->maxArgs) {
            error = "script line " + std::to_string(lineNo) + ": wrong number of arguments for '" +
                    c.name + "'";
            return false;
        }
        if (c.name == "pref-string") {
            // The value is everything after the key (it may hold blanks, or be empty).
            size_t keyAt = raw.find(c.args[0], raw.find(c.name) + c.name.size());
            std::string value = raw.substr(keyAt + c.args[0].size());
            size_t b = value.find_first_not_of(" \t");
            size_t e = value.find_last_not_of(" \t\r");
            c.rest = b == std::string::npos ? "" : value.substr(b, e - b + 1);
        }
        commands_.push_back(std::move(c));
    }
    return true;
}

Script::Status Script::Fail(const Command& c, const std::string& why) {
    failed_ = true;
    error_ = "script line " + std::to_string(c.line) + " (" + c.name + "): " + why;
    return Status::Failed;
}

Vec2 Script::WorldArg(Engine& engine, const Command& c, size_t i) const {
    double x = 0, y = 0;
    ToDouble(c.args[i], x);
    ToDouble(c.args[i + 1], y);
    return engine.WorldToScreen(Vec3(float(x), float(y), 0));
}

bool Script::Start(const Command& c, Engine& engine, Frontend& frontend, WallClock& clock) {
    steps_.clear();
    stepIndex_ = 0;
    waitLeft_ = 0;
    framesLeft_ = 0;
    auto numbers = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < c.args.size(); ++i) {
            double d;
            if (!ToDouble(c.args[i], d)) {
                Fail(c, "'" + c.args[i] + "' is not a number");
                return false;
            }
        }
        return true;
    };
    Input& input = engine.GetInput();
    const std::string& n = c.name;
    if (n == "wait") {
        if (!numbers(0, 1)) return false;
        ToDouble(c.args[0], waitLeft_);
    } else if (n == "frames") {
        if (!ToLong(c.args[0], framesLeft_) || framesLeft_ < 0) {
            Fail(c, "'" + c.args[0] + "' is not a frame count");
            return false;
        }
    } else if (n == "press" || n == "move") {
        if (!numbers(0, 2)) return false;
        Vec2 p = WorldArg(engine, c, 0);
        n == "press" ? input.PushDown(p) : input.PushMove(p);
    } else if (n == "release") {
        input.PushUp(input.ScreenPosition());
    } else if (n == "tap") {
        if (!numbers(0, 2)) return false;
        Vec2 p = WorldArg(engine, c, 0);
        steps_ = {{Step::Down, p}, {Step::Up, p}};
    } else if (n == "drag") {
        if (!numbers(0, 4)) return false;
        long frames = 10;
        if (c.args.size() == 5 && (!ToLong(c.args[4], frames) || frames < 1)) {
            Fail(c, "'" + c.args[4] + "' is not a frame count");
            return false;
        }
        Vec2 a = WorldArg(engine, c, 0), b = WorldArg(engine, c, 2);
        steps_.push_back({Step::Down, a});
        for (long i = 1; i <= frames; ++i) {
            steps_.push_back({Step::Move, a + (b - a) * (float(i) / float(frames))});
        }
        steps_.push_back({Step::Up, b});
    } else if (n == "tap-tag" || n == "drag-tag") {
        long i = 0, j = 0;
        if ((c.args.size() > 1 && !ToLong(c.args[1], i)) ||
            (c.args.size() > 2 && !ToLong(c.args[2], j))) {
            Fail(c, "bad index");
            return false;
        }
        auto found = engine.FindAllByTag(c.args[0]);
        auto at = [&](long k) -> SceneObject* {
            return k >= 0 && size_t(k) < found.size() ? found[size_t(k)] : nullptr;
        };
        SceneObject* first = at(i);
        SceneObject* second = n == "drag-tag" ? at(j) : first;
        if (!first || !second) {
            Fail(c, "no active object number " + std::to_string(first ? j : i) + " with tag '" +
                        c.args[0] + "' (" + std::to_string(found.size()) + " found)");
            return false;
        }
        Vec2 a = engine.WorldToScreen(first->Position());
        if (n == "tap-tag") {
            steps_ = {{Step::Down, a}, {Step::Up, a}};
        } else {
            Vec2 b = engine.WorldToScreen(second->Position());
            steps_.push_back({Step::Down, a});
            for (int k = 1; k <= 10; ++k) steps_.push_back({Step::Move, a + (b - a) * (k / 10.0f)});
            steps_.push_back({Step::Up, b});
        }
    } else if (n == "click") {
        SceneObject* o = engine.Find(c.args[0]);
        if (!o) {
            Fail(c, "no active object named '" + c.args[0] + "'");
            return false;
        }
        const Button* b = o->GetComponent<Button>();
        const UiRect* r = o->GetComponent<UiRect>();
        if (!b || !r) {
            Fail(c, "'" + c.args[0] + "' is not a button");
            return false;
        }
        Vec2 p = r->ScreenRect().Center();
        steps_ = {{Step::Down, p}, {Step::Up, p}};
    } else if (n == "pause" || n == "resume") {
        engine.QueuePause(n == "pause");
    } else if (n == "focus-lost" || n == "focus-gained") {
        engine.QueueFocus(n == "focus-gained");
    } else if (n == "quit") {
        engine.RequestQuit();
    } else if (n == "clock") {
        if (!numbers(0, 1)) return false;
        double s = 0;
        ToDouble(c.args[0], s);
        // In order with the platform events queued before and after it: "focus-lost",
        // "clock 7200", "focus-gained" is an absence of two hours.
        WallClock* wall = &clock;
        engine.QueuePlatformTask([wall, s] { wall->Advance(s); });
    } else if (n == "pref-int") {
        long v;
        if (!ToLong(c.args[1], v) || v < INT32_MIN || v > INT32_MAX) {
            Fail(c, "'" + c.args[1] + "' is not a 32-bit integer");
            return false;
        }
        engine.Prefs().SetInt(c.args[0], int32_t(v));
    } else if (n == "pref-string") {
        engine.Prefs().SetString(c.args[0], c.rest);
    } else if (n == "dump") {
        std::string snap = Snapshot(engine);
        if (c.args[0] == "-") {
            std::cout << snap << std::endl;
        } else {
            std::ofstream out(c.args[0], std::ios::trunc);
            out << snap << '\n';
            if (!out) {
                Fail(c, "cannot write " + c.args[0]);
                return false;
            }
        }
    } else if (n == "crash") {
        // A real segmentation fault, so tests see what a player's crash leaves behind.
        CrashCapture::CrashNow();
    } else if (n == "screenshot") {
        std::string why;
        if (!frontend.Screenshot(engine, c.args[0], why)) {
            Fail(c, why);
            return false;
        }
    }
    return true;
}

Script::Status Script::BeforeFrame(Engine& engine, Frontend& frontend, WallClock& clock,
                                   double dt) {
    if (failed_) return Status::Failed;
    for (;;) {
        if (stepIndex_ < steps_.size()) {
            const Step& s = steps_[stepIndex_++];
            Input& input = engine.GetInput();
            switch (s.kind) {
                case Step::Down: input.PushDown(s.screen); break;
                case Step::Move: input.PushMove(s.screen); break;
                case Step::Up: input.PushUp(s.screen); break;
                case Step::None: break;
            }
            return Status::Running;
        }
        if (framesLeft_ > 0) {
            --framesLeft_;
            return Status::Running;
        }
        if (waitLeft_ > 1e-9) {
            waitLeft_ -= dt;
            return Status::Running;
        }
        if (engine.HasQuit() || next_ >= commands_.size()) return Status::Finished;
        const Command& c = commands_[next_++];
        if (!Start(c, engine, frontend, clock)) return Status::Failed;
        if (c.name == "quit") return Status::Finished;
    }
}

}  // namespace evolve
