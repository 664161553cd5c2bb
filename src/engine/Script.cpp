/*
 * Turns a text script into a list of checked commands and plays them against a running engine, a
 * little before each frame. Parse refuses unknown names, wrong argument counts and numbers out of
 * range, so Start can convert arguments without checking them again. BeforeFrame first works off
 * what the last command left pending (a gesture, a frame count, a wait or a sleep), then starts
 * further commands until one needs frames. Parse appends to the list that BeforeFrame walks, so
 * more commands can be added later. A failure sticks until ClearFailure.
 */
#include "engine/Script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/Engine.h"
#include "engine/Frontend.h"
#include "platform/Log.h"
#include "engine/Snapshot.h"
#include "engine/Time.h"
#include "platform/Clock.h"
#include "platform/CrashCapture.h"
#include "platform/NumberText.h"
#include "platform/PreferenceStore.h"

namespace evolve {
namespace {

// `sleep` waits for the world outside (a server, a peer): a minute is plenty.
constexpr double kMaxSleepSeconds = 60;

// The counts are words after the command name, split at blanks, with both bounds included.
struct Spec {
    const char* name;
    size_t minArgs, maxArgs;
};
// A new command needs a row here, a branch in Start (without one it parses and then does nothing)
// and, if it takes numbers, a check in CheckArgs. The bound of 1000 for pref-string is there
// because every word of its value counts as an argument.
constexpr Spec kCommands[] = {
    {"wait", 1, 1},         {"frames", 1, 1},   {"press", 2, 2},        {"move", 2, 2},
    {"release", 0, 0},      {"tap", 2, 2},      {"drag", 4, 5},         {"tap-tag", 1, 2},
    {"drag-tag", 3, 3},     {"click", 1, 1},    {"pause", 0, 0},        {"resume", 0, 0},
    {"focus-lost", 0, 0},   {"focus-gained", 0, 0}, {"quit", 0, 0},     {"clock", 1, 1},
    {"pref-int", 2, 2},     {"pref-string", 1, 1000}, {"dump", 1, 1},   {"screenshot", 1, 1},
    {"crash", 0, 0},        {"sleep", 1, 1},
};

// Echoed script text: a line may be megabytes long or hold NUL bytes.
std::string Echo(std::string_view text) {
    // Appended piece by piece: g++ 12 at -O2 warns (wrongly) about "'" + std::string&&.
    std::string out = "'";
    out += Log::Sanitize(text, 64);
    out += '\'';
    return out;
}

// Zero stands in for text that does not parse, which CheckArgs has already refused for the
// arguments Start passes here. The infinite bounds leave the range to CheckArgs as well.
double Number(const std::string& s) {
    return ParseNumberIn(s, -HUGE_VAL, HUGE_VAL).value_or(0);
}

int64_t Whole(const std::string& s) {
    return ParseWholeIn(s, INT64_MIN, INT64_MAX).value_or(0);
}

// Every numeric argument is checked when the script is read, so a bad one stops the run
// before the game starts; "" when all are fine.
std::string CheckArgs(const Script::Command& c) {
    // An argument that is absent passes, so the optional ones (the fifth of `drag`, the index of
    // `tap-tag`) need no case of their own. Parse has compared the counts with kCommands before
    // this runs.
    auto number = [&](size_t i, double lo, double hi, const char* what) -> std::string {
        if (i >= c.args.size() || ParseNumberIn(c.args[i], lo, hi)) return "";
        return Echo(c.args[i]) + " is not a number from " + RangeText(lo, hi) + " (" + what + ")";
    };
    auto whole = [&](size_t i, int64_t lo, int64_t hi, const char* what) -> std::string {
        if (i >= c.args.size() || ParseWholeIn(c.args[i], lo, hi)) return "";
        return Echo(c.args[i]) + " is not " + what + " from " + std::to_string(lo) + " to " +
               std::to_string(hi);
    };
    auto coordinates = [&](size_t from, size_t to) -> std::string {
        for (size_t i = from; i < to; ++i) {
            std::string e = number(i, -kMaxWorldCoordinate, kMaxWorldCoordinate, "a coordinate");
            if (!e.empty()) return e;
        }
        return "";
    };
    const std::string& n = c.name;
    if (n == "wait") return number(0, 0, kMaxRunSeconds, "seconds");
    if (n == "sleep") return number(0, 0, kMaxSleepSeconds, "seconds");
    if (n == "frames") return whole(0, 0, kMaxRunFrames, "a frame count");
    if (n == "press" || n == "move" || n == "tap") return coordinates(0, 2);
    if (n == "drag") {
        std::string e = coordinates(0, 4);
        return e.empty() ? whole(4, 1, kMaxDragFrames, "a frame count") : e;
    }
    if (n == "tap-tag") return whole(1, 0, kMaxTagIndex, "an index");
    if (n == "drag-tag") {
        std::string e = whole(1, 0, kMaxTagIndex, "an index");
        return e.empty() ? whole(2, 0, kMaxTagIndex, "an index") : e;
    }
    if (n == "clock") return number(0, -kMaxClockMove, kMaxClockMove, "seconds");
    if (n == "pref-int") return whole(1, INT32_MIN, INT32_MAX, "a 32-bit integer");
    return "";
}

}  // namespace

bool Script::Load(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read script " + path;
        return false;
    }
    std::stringstream ss;
    // An empty file gives no commands and counts as success.
    ss << in.rdbuf();
    return Parse(ss.str(), error);
}

// Stops at the first bad line. Commands read before it stay in commands_, and ClearFailure passes
// over them by moving next_ to the end of the list.
bool Script::Parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // This comes before the split into words, so '#' starts a comment even inside a value:
        // "pref-string name a#b" stores "a".
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        Command c;
        c.line = lineNo;
        // Blank and comment lines are skipped after they were counted, so the line numbers in
        // messages match the text.
        if (!(words >> c.name)) continue;
        std::string w;
        while (words >> w) c.args.push_back(w);
        const Spec* spec = nullptr;
        for (const Spec& s : kCommands) {
            if (c.name == s.name) spec = &s;
        }
        if (!spec) {
            error = "script line " + std::to_string(lineNo) + ": unknown command " + Echo(c.name);
            return false;
        }
        if (c.args.size() < spec->minArgs || c.args.size() > spec->maxArgs) {
            error = "script line " + std::to_string(lineNo) + ": wrong number of arguments for '" +
                    c.name + "'";
            return false;
        }
        if (std::string why = CheckArgs(c); !why.empty()) {
            error = "script line " + std::to_string(lineNo) + " (" + c.name + "): " + why;
            return false;
        }
        // The key is looked for behind the command name, because a key such as "pref" also occurs
        // inside "pref-string". For "pref-string pref  a b " the text after the key is "  a b ", b
        // is 2, e is 4, and "a b" is stored with its inner blank.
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

void Script::ClearFailure() {
    failed_ = false;
    error_.clear();
    next_ = commands_.size();
    gesture_ = Gesture{};
    waitLeft_ = 0;
    framesLeft_ = 0;
    sleepUntil_.reset();
}

// Sets failed_, which makes BeforeFrame answer Failed at once from then on. The message carries
// the command's own line number, counted from the start of the text given to Parse.
Script::Status Script::Fail(const Command& c, const std::string& why) {
    failed_ = true;
    error_ = "script line " + std::to_string(c.line) + " (" + c.name + "): " + why;
    return Status::Failed;
}

// Reads arguments i and i + 1 as a point on the plane z = 0. The conversion happens once, when the
// command starts, so a camera that moves during a drag does not bend the pointer's path.
Vec2 Script::WorldArg(Engine& engine, const Command& c, size_t i) const {
    return engine.WorldToScreen(Vec3(float(Number(c.args[i])), float(Number(c.args[i + 1])), 0));
}

// Either does the command's work on the spot or leaves one pending state for BeforeFrame. All
// pending states are reset first, so no more than one is set afterwards. False means Fail has
// already stored the message.
bool Script::Start(const Command& c, Engine& engine, Frontend& frontend, WallClock& clock) {
    gesture_ = Gesture{};
    waitLeft_ = 0;
    framesLeft_ = 0;
    sleepUntil_.reset();
    Input& input = engine.GetInput();
    const std::string& n = c.name;
    // The arguments were checked when the script was read.
    if (n == "wait") {
        waitLeft_ = Number(c.args[0]);
    } else if (n == "sleep") {
        sleepUntil_ = std::chrono::steady_clock::now() +
                      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(Number(c.args[0])));
    } else if (n == "frames") {
        framesLeft_ = Whole(c.args[0]);
    } else if (n == "press" || n == "move") {
        Vec2 p = WorldArg(engine, c, 0);
        n == "press" ? input.PushDown(p) : input.PushMove(p);
    } else if (n == "release") {
        // The command takes no coordinates: the pointer is lifted where it last was.
        input.PushUp(input.ScreenPosition());
    } else if (n == "tap") {
        Vec2 p = WorldArg(engine, c, 0);
        // With zero moves the press goes out in one frame and the release in the next.
        gesture_ = Gesture{p, p, 0, 0, true};
    } else if (n == "drag") {
        int64_t frames = c.args.size() == 5 ? Whole(c.args[4]) : 10;
        gesture_ = Gesture{WorldArg(engine, c, 0), WorldArg(engine, c, 2), frames, 0, true};
    } else if (n == "tap-tag" || n == "drag-tag") {
        int64_t i = c.args.size() > 1 ? Whole(c.args[1]) : 0;
        int64_t j = c.args.size() > 2 ? Whole(c.args[2]) : 0;
        auto found = engine.FindAllByTag(c.args[0]);
        auto at = [&](int64_t k) -> SceneObject* {
            return k >= 0 && size_t(k) < found.size() ? found[size_t(k)] : nullptr;
        };
        // Indices count from 0 in the order FindAllByTag returns. `tap-tag` uses the first object
        // as the second too, so one null test serves both commands, and the message names j only
        // when object i was found.
        SceneObject* first = at(i);
        SceneObject* second = n == "drag-tag" ? at(j) : first;
        if (!first || !second) {
            Fail(c, "no active object number " + std::to_string(first ? j : i) + " with tag " +
                        Echo(c.args[0]) + " (" + std::to_string(found.size()) + " found)");
            return false;
        }
        Vec2 a = engine.WorldToScreen(first->Position());
        if (n == "tap-tag") {
            gesture_ = Gesture{a, a, 0, 0, true};
        } else {
            gesture_ = Gesture{a, engine.WorldToScreen(second->Position()), 10, 0, true};
        }
    } else if (n == "click") {
        SceneObject* o = engine.Find(c.args[0]);
        if (!o) {
            Fail(c, "no active object named " + Echo(c.args[0]));
            return false;
        }
        const Button* b = o->GetComponent<Button>();
        const UiRect* r = o->GetComponent<UiRect>();
        if (!b || !r) {
            Fail(c, Echo(c.args[0]) + " is not a button");
            return false;
        }
        // The button is pressed through the input, at the middle of its rect, like a tap; its
        // action is not called from here.
        Vec2 p = r->ScreenRect().Center();
        gesture_ = Gesture{p, p, 0, 0, true};
    } else if (n == "pause" || n == "resume") {
        engine.QueuePause(n == "pause");
    } else if (n == "focus-lost" || n == "focus-gained") {
        engine.QueueFocus(n == "focus-gained");
    } else if (n == "quit") {
        engine.RequestQuit();
    } else if (n == "clock") {
        double s = Number(c.args[0]);
        // In order with the platform events queued before and after it: "focus-lost",
        // "clock 7200", "focus-gained" is an absence of two hours.
        WallClock* wall = &clock;
        // The task holds s by value and the clock by pointer, since it may run after this method
        // has returned. The clock must therefore outlive the engine's queue.
        engine.QueuePlatformTask([wall, s] { wall->Advance(s); });
    } else if (n == "pref-int") {
        // The narrowing loses nothing: CheckArgs has limited the value to 32 bits.
        engine.Prefs().SetInt(c.args[0], int32_t(Whole(c.args[1])));
    } else if (n == "pref-string") {
        engine.Prefs().SetString(c.args[0], c.rest);
    } else if (n == "dump") {
        std::string snap = Snapshot(engine);
        if (c.args[0] == "-") {
            // std::endl flushes, so a failed write shows in the stream state tested next.
            std::cout << snap << std::endl;
            if (!std::cout) {
                Fail(c, "cannot write the snapshot to standard output");
                return false;
            }
        } else {
            std::ofstream out(c.args[0], std::ios::trunc);
            out << snap << '\n';
            if (!out) {
                Fail(c, "cannot write " + Echo(c.args[0]));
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
        if (gesture_.active) {
            // One pointer step a frame, worked out when it is due: press at the start, the
            // moves along the line, release at the end.
            Gesture& g = gesture_;
            Input& input = engine.GetInput();
            // The built-in player may be half way through a tap of its own: a press now would
            // merge with it and the gesture would land somewhere else, or nowhere.
            if (g.next == 0 && input.Busy()) return Status::Running;
            // For a drag of 10 moves, step 0 presses, steps 1 to 10 move and step 11 releases: 12
            // frames. Step 5 lies half way and step 10 exactly on g.to. A tap has no moves, so
            // step 1 goes straight to the release and nothing is divided by zero.
            const int64_t step = g.next++;
            if (step == 0) {
                input.PushDown(g.from);
            } else if (step <= g.moves) {
                input.PushMove(g.from + (g.to - g.from) * float(double(step) / double(g.moves)));
            } else {
                input.PushUp(g.to);
                g.active = false;
            }
            return Status::Running;
        }
        if (framesLeft_ > 0) {
            --framesLeft_;
            return Status::Running;
        }
        // The tolerance absorbs rounding: taking 0.1 from 1 ten times leaves about 1e-16, which
        // would otherwise cost one more frame.
        if (waitLeft_ > 1e-9) {
            // Game time: a slow frame counts only as far as the engine lets it.
            waitLeft_ -= std::clamp(dt, 0.0, GameTime::kMaxFrameTime);
            return Status::Running;
        }
        if (sleepUntil_) {
            if (std::chrono::steady_clock::now() < *sleepUntil_) {
                // Frames go on at about a person's pace, not flat out, while the network works
                // (the browser's animation callback paces its frames itself).
#ifndef __EMSCRIPTEN__
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
#endif
                return Status::Running;
            }
            sleepUntil_.reset();
        }
        // Reached when nothing is pending. An engine that has quit ends the script even if
        // commands are left.
        if (engine.HasQuit() || next_ >= commands_.size()) return Status::Finished;
        // next_ moves on before the command runs, so a command that fails is not tried again. The
        // reference stays valid because nothing is parsed while Start runs.
        const Command& c = commands_[next_++];
        if (!Start(c, engine, frontend, clock)) return Status::Failed;
        if (c.name == "quit") return Status::Finished;
    }
}

}  // namespace evolve
