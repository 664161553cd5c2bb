#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"

namespace evolve::test {

// Every hook the engine called, in call order, as "label.hook" with the frame it ran in.
// Lifecycle tests read the order straight off this list.
class HookLog {
public:
    struct Entry {
        std::string what;
        uint64_t frame;
    };

    void Add(std::string what, uint64_t frame) { entries_.push_back({std::move(what), frame}); }
    void Clear() { entries_.clear(); }
    const std::vector<Entry>& Entries() const { return entries_; }

    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (const Entry& e : entries_) out.push_back(e.what);
        return out;
    }
    // Every line but those of the given hooks ("fixed", "focus(on)" ...): for tests about the
    // other hooks, whatever the frame time or focus does.
    std::vector<std::string> LinesWithout(std::initializer_list<std::string_view> hooks,
                                          uint64_t onlyFrame = 0) const {
        std::vector<std::string> out;
        for (const Entry& e : entries_) {
            if (onlyFrame != 0 && e.frame != onlyFrame) continue;
            bool skip = false;
            for (std::string_view h : hooks) {
                skip = skip || (e.what.size() > h.size() && e.what.ends_with(h) &&
                                e.what[e.what.size() - h.size() - 1] == '.');
            }
            if (!skip) out.push_back(e.what);
        }
        return out;
    }
    // The hooks one label received, in order ("create", "frame", ...).
    std::vector<std::string> Of(std::string_view label) const {
        std::vector<std::string> out;
        std::string prefix = std::string(label) + ".";
        for (const Entry& e : entries_) {
            if (e.what.rfind(prefix, 0) == 0) out.push_back(e.what.substr(prefix.size()));
        }
        return out;
    }
    size_t Count(std::string_view what) const {
        size_t n = 0;
        for (const Entry& e : entries_) n += e.what == what ? 1 : 0;
        return n;
    }
    // The frame of the first such entry; 0 when there is none (frames count from 1).
    uint64_t FirstFrame(std::string_view what) const {
        for (const Entry& e : entries_) {
            if (e.what == what) return e.frame;
        }
        return 0;
    }
    // The lines written in one frame.
    std::vector<std::string> InFrame(uint64_t frame) const {
        std::vector<std::string> out;
        for (const Entry& e : entries_) {
            if (e.frame == frame) out.push_back(e.what);
        }
        return out;
    }

private:
    std::vector<Entry> entries_;
};

// Writes every hook it receives into a HookLog; the optional actions let a test act from
// inside a given hook (spawn, destroy, switch things off ...).
class Recorder : public Component {
    EVOLVE_COMPONENT(Recorder)
public:
    HookLog* log = nullptr;
    std::string label;
    std::function<void(Recorder&)> onCreate, onFrame, onFixedStep, onFocus, onDestroy;

    void Note(std::string_view hook) {
        if (log) log->Add(label + "." + std::string(hook), GetEngine().Time().frame);
    }

    void OnCreate() override {
        Note("create");
        if (onCreate) onCreate(*this);
    }
    void OnFrame() override {
        Note("frame");
        if (onFrame) onFrame(*this);
    }
    void OnFixedStep() override {
        Note("fixed");
        if (onFixedStep) onFixedStep(*this);
    }
    void OnPause(bool paused) override { Note(paused ? "pause(on)" : "pause(off)"); }
    void OnFocus(bool focused) override {
        Note(focused ? "focus(on)" : "focus(off)");
        if (onFocus) onFocus(*this);
    }
    void OnQuit() override { Note("quit"); }
    void OnDestroy() override {
        Note("destroy");
        if (onDestroy) onDestroy(*this);
    }
};

inline Recorder* AddRecorder(SceneObject* o, HookLog& log, std::string label) {
    Recorder* r = o->AddComponent<Recorder>();
    r->log = &log;
    r->label = std::move(label);
    return r;
}

// An object holding one recorder labelled like the object.
inline Recorder* MakeRecorded(Engine& engine, HookLog& log, const std::string& name,
                              SceneObject* parent = nullptr) {
    return AddRecorder(engine.CreateObject(name, parent), log, name);
}

}  // namespace evolve::test
