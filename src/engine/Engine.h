#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"
#include "engine/FindMemo.h"
#include "engine/Input.h"
#include "engine/Physics2D.h"
#include "engine/Random.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "engine/ui/Ui.h"

namespace evolve {

class Camera;
class PreferenceStore;
class WallClock;

// Shared state of an asynchronous scene load; done from the frame after the new scene was built.
struct SceneLoad {
    int buildIndex = -1;
    bool done = false;
};

struct SceneInfo {
    int id = -1;
    int buildIndex = -1;
    std::string name;
};

// Our 2D runtime: scenes by build index, scene objects and their components, the frame loop,
// routines, time, input, the pointer ray and the UI routing. Everything runs on the main thread;
// other threads reach it only through PostToMainThread.
class Engine {
public:
    static constexpr int kSurvivingScene = 0;

    explicit Engine(PreferenceStore& prefs, uint64_t seed = 1);
    // Tells engines apart over the process's life: tests and benchmarks make many, and a
    // new one may sit where an old one was.
    uint64_t Serial() const { return serial_; }
    ~Engine();
    // Every object leaves (OnDestroy) and is freed; the engine is empty afterwards.
    void Shutdown();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- scenes -------------------------------------------------------------------------
    using SceneBuilder = std::function<void(Engine&)>;
    void RegisterScene(int buildIndex, std::string name, SceneBuilder build);
    // Replaces every loaded scene now (start-up and tests). False: no such scene.
    bool LoadScene(int buildIndex);
    // Replaces every loaded scene at the end of this frame. Null: no such scene.
    std::shared_ptr<SceneLoad> LoadSceneAsync(int buildIndex);
    const SceneInfo& ActiveScene() const { return active_; }
    // The object (and its children) outlive scene loads.
    void KeepAcrossLoads(SceneObject* object);
    // Called after every scene change (the store is flushed there too).
    std::function<void()> onSceneChanged;

    // --- objects ------------------------------------------------------------------------
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    // A template: outside the scene (never found, never updated, never drawn), with its own
    // stored placement. It is removed with the scene that created it.
    SceneObject* CreateTemplate(std::string name, SceneObject* parent = nullptr);
    // Deep copies (components with their current field values, and children). The first form
    // places the copy at a world position and rotation with the template's scale; the second
    // makes it a child of parent with the template's local placement.
    SceneObject* Spawn(const SceneObject* original, Vec3 position, Quat rotation);
    SceneObject* Spawn(const SceneObject* original, SceneObject* parent);
    // The same as Spawn(original, at) followed by SetParent(parent, true) on the copy (parent
    // null: no move), without the detour through `at`'s children; and then, with localScale,
    // SetLocalScale(*localScale) (the scale the move would work out is not worked out).
    SceneObject* SpawnMoved(const SceneObject* original, SceneObject* at, SceneObject* parent,
                            std::optional<Vec3> localScale = std::nullopt);
    // A copy made by SpawnMoved (of a template without children) is kept when it leaves and
    // set back to its template's values for the next one, which is new in every way anyone
    // can see: slot, generation, creation id and order, scene, hooks. On by default, except
    // under the address sanitizer, which should see every use of an object that has left;
    // off frees what is kept.
    void ReuseFinishedCopies(bool reuse);
    // Copies kept for reuse, over every template.
    size_t SpareCopies() const;
    // Marks the object and its children; they leave at the end of the frame and read as absent
    // from now on. Twice is harmless.
    void Destroy(SceneObject* object);

    // The finds take their text apart into pointer and length before the call (here, and in
    // the store's reads): a wasm call passes a string_view argument through memory, which
    // cost the browser's frame more than the finds themselves.
    // The first active object with the name (creation order).
    SceneObject* Find(std::string_view name) const { return Find(name.data(), name.size()); }
    // Active objects with the tag, oldest first (from the tag index).
    std::vector<SceneObject*> FindAllByTag(std::string_view tag) const {
        return FindAllByTag(tag.data(), tag.size());
    }
    SceneObject* FindFirstByTag(std::string_view tag) const {
        return FindFirstByTag(tag.data(), tag.size());
    }
    size_t CountByTag(std::string_view tag) const { return CountByTag(tag.data(), tag.size()); }
    // Moves whenever a CountByTag answer may change: an object joins or leaves an index, is
    // destroyed, switched or reparented. Both counters only grow, so their sum moves with either.
    uint64_t CountsVersion() const { return membersVersion_ + hierarchyVersion_; }
    // Destroys every active object with the tag whose ParticleSystem is missing or has
    // stopped playing. Every board object asks for this each frame; within one frame only
    // what came in or changed since the last sweep is looked at again, with the same result
    // as a full sweep.
    void DestroyStoppedEffects(std::string_view tag) {
        // After this frame's sweep, while no object has joined or left an index and nothing
        // was brought in or stopped, the answer is the same (asked here, where it is cheap).
        const EffectSweep& last = effectSweep_;
        if (last.members == membersVersion_ && last.frame == time_.frame &&
            last.findable == findableVersion_ && last.stops == effectStops_ &&
            last.listsChanged == indexListsChanged_ && last.time == time_.time &&
            last.tag == tag)
            return;
        SweepStoppedEffects(tag.data(), tag.size());
    }
    // A ParticleSystem was stopped by hand (its game-time end needs no notice).
    void EffectStopped() { ++effectStops_; }
    SceneObject* Resolve(const ObjectRef& ref) const;
    // Every live object of every loaded scene, templates excluded, in creation order.
    const std::vector<SceneObject*>& Objects() const { return objects_; }
    Camera* MainCamera() const;

    // --- the frame ----------------------------------------------------------------------
    void RunFrame(double frameTime);
    void PostToMainThread(std::function<void()> task);
    void QueuePause(bool paused);
    void QueueFocus(bool focused);
    // Focus lost, pause, quit, delivered at the start of the next frame.
    void RequestQuit();
    // Runs with the platform events, in order with them (the script moves the wall clock
    // between a focus loss and a focus gain this way).
    void QueuePlatformTask(std::function<void()> task);
    bool HasQuit() const { return quit_; }
    bool Paused() const { return paused_; }
    bool Focused() const { return focused_; }

    // --- services -----------------------------------------------------------------------
    PreferenceStore& Prefs() const { return prefs_; }
    Random& Rand() { return random_; }
    const GameTime& Time() const { return time_; }
    Input& GetInput() { return input_; }
    const Input& GetInput() const { return input_; }
    Physics2D& Physics() { return physics_; }
    const Physics2D& Physics() const { return physics_; }
    UiSystem& Ui() { return ui_; }
    const UiSystem& Ui() const { return ui_; }
    AudioOutput& Audio() { return *audio_; }
    void SetAudio(AudioOutput* out) { audio_ = out ? out : &silent_; }
    Vec2 ScreenSize() const { return screenSize_; }
    void SetScreenSize(Vec2 size) { screenSize_ = size; }
    // World point under a screen position, through the main camera (z dropped).
    Vec2 ScreenToWorld(Vec2 screen) const;
    Vec2 WorldToScreen(Vec3 world) const;

    // Platform services the game reaches by type (ads, clock, ...); not owned.
    template <class T>
    void SetService(T* service) {
        services_[TypeKeyOf<T>()] = service;
    }
    template <class T>
    T* Service() const {
        auto it = services_.find(TypeKeyOf<T>());
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }
    // The wall clock service, or the system's own where none is set (a bare test engine).
    const WallClock& Wall() const;

    // --- routines (used by Component) ---------------------------------------------------
    void StartRoutine(Component* owner, Routine routine);
    void StopRoutines(Component* owner);
    size_t RoutineCount() const;

private:
    friend class SceneObject;
    friend class Component;
    friend class ObjectRef;
    friend class FindMemo;

    struct Slot {
        std::unique_ptr<SceneObject> object;
        uint32_t generation = 1;
    };
    struct RoutineRecord {
        Component* owner;
        Routine::Handle handle;
        bool cancelled = false;
        bool running = false;
        // From the engine's blocks, as the routine's frame: one comes and goes with every
        // payment and every tap.
        static void* operator new(std::size_t size) { return blocks::Take(size); }
        static void operator delete(void* block, std::size_t size) noexcept {
            blocks::Give(block, size);
        }
    };
    struct SceneEntry {
        std::string name;
        SceneBuilder build;
    };
    struct PlatformEvent {
        enum Kind { Pause, Focus, Quit, Task } kind;
        bool value = false;
        std::function<void()> task = {};
    };
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using Index =
        std::unordered_map<std::string, std::vector<SceneObject*>, StringHash, std::equal_to<>>;
    // What a find answers from one index list (null: the key has none): its first member,
    // in creation order, that is neither destroyed nor switched off in the hierarchy.
    static SceneObject* FirstFindable(const std::vector<SceneObject*>* list) {
        if (!list) return nullptr;
        for (SceneObject* o : *list) {
            if (!o->destroyed_ && o->ActiveInHierarchy()) return o;
        }
        return nullptr;
    }

    // tag: the new object's tag (null: the default one).
    SceneObject* NewObject(std::string name, SceneObject* parent, bool isTemplate, int sceneId,
                           const std::string* tag = nullptr);
    struct Spares;
    // Gives a new object its slot, generation, creation id, its place in the lists and
    // under its parent. kin: the kept copies of its template, when it is one set back.
    void Enlist(SceneObject* o, SceneObject* parent, Spares* kin = nullptr);
    // A new object into the name and tag indexes.
    void IndexNew(SceneObject* o, Spares* kin);
    SceneObject* CloneTree(const SceneObject* original, SceneObject* parent);
    // The template's own values that a copy starts from (besides name, tag and components).
    static void CopyOwnValues(const SceneObject& original, SceneObject& copy);
    // A kept copy of original set back to its values under parent, or null (none kept, or
    // none that fits the template as it is now).
    SceneObject* ReuseSpare(const SceneObject* original, SceneObject* parent);
    // Keeps the copy for the next one of its template when it may be used again.
    void MaySpare(SceneObject& copy, const SceneObject& original);
    // The object has left: freed, or kept for reuse. A template that leaves frees its kept copies.
    void Retire(std::unique_ptr<SceneObject> object);
    void IndexAdd(Index& index, const std::string& key, SceneObject* o);
    // The key's list (made, empty, if there is none).
    std::vector<SceneObject*>& IndexList(Index& index, const std::string& key);
    struct ListMemo;
    // IndexList's miss, out of line: the hit is a few compares, and a copy's two index
    // entries take it without the frame the map's lookup needs.
    [[gnu::noinline]] std::vector<SceneObject*>& IndexListFound(Index& index,
                                                                const std::string& key,
                                                                ListMemo& memo);
    void IndexRemove(Index& index, const std::string& key, SceneObject* o);
    // A list has just been emptied (it stays in its index, up to kEmptyListsKept of them).
    void KeptEmpty();
    // Takes the batch's objects (marked purging) out of the lists their key names.
    void IndexRemoveLeaving(Index& index, const std::vector<SceneObject*>& batch,
                            std::string SceneObject::*key);
    void Renamed(SceneObject* o, const std::string& oldName);
    void Retagged(SceneObject* o, const std::string& oldTag);
    // The object (and what lies below it) may have come into finds: switched on, moved under
    // another parent, retagged. Objects newer than the last effect sweep do not count: they
    // come last in find order and the next sweep looks at them anyway.
    void FindableChanged(const SceneObject& o);
    bool NewerThanSweep(const SceneObject& o) const;
    void MarkDestroyed(SceneObject* o);
    void QueueCreate(Component* c);
    void ComponentSwitchedOn(Component* c);
    // True when a creation hook ran.
    bool RunCreationHooks();
    void RunFrameSteps(double frameTime);
    // Anything that may change which components get hooks, or in which order.
    void StructureChanged() { ++structureVersion_; }
    // Above, and also which objects are active in the hierarchy (switches and parents).
    void HierarchyChanged() {
        ++structureVersion_;
        ++hierarchyVersion_;
    }
    SceneObject* Find(const char* name, size_t length) const;
    std::vector<SceneObject*> FindAllByTag(const char* tag, size_t length) const;
    SceneObject* FindFirstByTag(const char* tag, size_t length) const;
    size_t CountByTag(const char* tag, size_t length) const;
    struct CountMemo;
    // CountByTag's miss, out of line: its index lookup takes the tag by reference, which in
    // wasm would give every kept answer a stack frame and the tag a copy in memory.
    [[gnu::noinline]] size_t CountAndKeep(const char* tag, size_t length, CountMemo& into) const;
    void SweepStoppedEffects(const char* tag, size_t length);
    void RebuildRunning();
    template <class Hook>
    void WalkObjects(size_t object, size_t component, size_t end, Hook& hook);
    // hooks: 0 for every running component, or the one every-frame hook (Component::kFrameHook,
    // kFixedStepHook) that the pass calls, to skip components that do not have it.
    template <class Hook>
    void ForEachRunning(Hook&& hook, uint8_t hooks = 0);
    struct Running;
    template <class Hook>
    [[gnu::noinline]] void GoOnAfterChange(const std::vector<Running>& list, size_t n, size_t end,
                                           uint64_t version, uint64_t marks, Hook& hook);
    void DeliverPlatformEvents();
    void StepRoutines(bool endOfFrame);
    // Runs the routine to its next wait and hands back its entry of routineDue_.
    double Resume(RoutineRecord& r);
    void SweepRoutines();
    void DropRoutines();  // every routine destroyed, as the engine shuts down
    void RemoveDestroyed();
    void Purge(const std::vector<SceneObject*>& batch);
    // Unlinks and frees the objects (OnDestroy already delivered).
    void RemoveObjects(const std::vector<SceneObject*>& batch);
    void SwitchScene(int buildIndex);

    PreferenceStore& prefs_;
    Random random_;
    GameTime time_;
    Input input_;
    Physics2D physics_;
    UiSystem ui_;
    AudioOutput silent_;
    AudioOutput* audio_ = &silent_;
    Vec2 screenSize_{540, 960};

    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<SceneObject*> objects_;  // live, non-template, creation order
    std::vector<SceneObject*> templates_;
    std::vector<SceneObject*> destroyQueue_;
    Index byName_;
    Index byTag_;
    uint64_t nextCreationId_ = 1;
    // Finished copies of one template, kept for its next copies (EngineSpares.cpp).
    struct Spares {
        uint64_t templateId;
        std::vector<std::unique_ptr<SceneObject>> kept;
        // The index lists its last copy went into, while no list has come or gone and no
        // template has been renamed or retagged (a copy takes both from its template).
        std::vector<SceneObject*>* names = nullptr;
        std::vector<SceneObject*>* tags = nullptr;
        uint64_t lists = 0;
        uint64_t keys = 0;
    };
    Spares* SparesOf(uint64_t templateId);
    std::vector<Spares> spares_;
    std::vector<std::unique_ptr<Component>> spareParts_;  // empty; room for a reused copy's list
    bool reuseCopies_ = blocks::kKept;
    struct Pending {
        ObjectRef object;
        Component* component;
    };
    std::vector<Pending> pendingCreate_;
    std::vector<Pending> spareCreate_;  // empty; the room RunCreationHooks hands back
    // The components that get the frame hook and the fixed-step hook (those with a hook of
    // their own), in hook order, with where they sit (object index in objects_, component
    // index), valid while runningVersion_ == structureVersion_. The passes of the other hooks
    // (platform events) are rare and walk the objects.
    struct Running {
        Component* component;
        uint32_t object;
        uint32_t index;
    };
    std::vector<Running> frameRunning_;
    std::vector<Running> fixedRunning_;
    const uint64_t serial_;
    uint64_t structureVersion_ = 1;
    // The steps of structureVersion_ that were objects marked destroyed: a pass that sees
    // only those since it began can go on down its list, passing over the destroyed.
    uint64_t destroyMarks_ = 0;
    uint64_t hierarchyVersion_ = 1;
    uint64_t runningVersion_ = 0;
    bool walkingRunning_ = false;

    uint64_t findableVersion_ = 1;
    uint64_t effectStops_ = 0;
    // The last effect sweep: every object with the tag up to `checked` (creation id) was
    // looked at, at this game time, with these versions.
    struct EffectSweep {
        std::string tag;
        uint64_t frame = 0;
        double time = -1;
        uint64_t findable = 0;
        uint64_t stops = 0;
        uint64_t checked = 0;
        size_t seen = 0;  // the list's length after it (its last member is `checked`)
        const std::vector<SceneObject*>* list = nullptr;  // the tag's list in byTag_, or none
        uint64_t listsChanged = 0;
        uint64_t members = 0;  // membersVersion_ after it
    } effectSweep_;
    uint64_t indexListsChanged_ = 0;  // lists made or dropped in an index (nodes come and go)
    uint64_t templateKeys_ = 0;  // templates renamed or retagged
    static constexpr size_t kEmptyListsKept = 64;
    size_t emptyLists_ = 0;  // lists in both indexes that are empty
    FindMemo mainCamera_{FindMemo::Index::Tag, "MainCamera"};
    // The list an index last handed out for a new member, while indexListsChanged_ == lists.
    struct ListMemo {
        std::string key;
        std::vector<SceneObject*>* list = nullptr;
        uint64_t lists = 0;
    };
    ListMemo nameMemo_, tagMemo_;
    // CountByTag is asked the same thirty-odd tags every frame. Its answers are kept while no
    // object joins or leaves an index or is destroyed (membersVersion_) and nothing is
    // switched or reparented (hierarchyVersion_): in one of a few slots picked by where the
    // tag lies.
    struct CountMemo {
        std::string tag;
        uint64_t members = 0;  // 0: empty slot (versions start at 1)
        uint64_t hierarchy = 0;
        size_t count = 0;
        uint64_t filled = 0;  // countFills_ when this answer was put here
    };
    static constexpr size_t kCountMemos = 64;
    static constexpr int kCountMemoShift = 58;  // the top bits of a 64-bit hash: 2^6 slots
    static_assert(kCountMemos == size_t(1) << (64 - kCountMemoShift));
    static constexpr size_t kCountProbes = 3;
    mutable std::array<CountMemo, kCountMemos> countMemos_{};
    mutable uint64_t countFills_ = 0;
    uint64_t membersVersion_ = 1;

    std::vector<std::unique_ptr<RoutineRecord>> routines_;
    // Beside each record, the first game time at which a routine step may find it due (a
    // timed wait's end; never for one waiting for the end of the frame, at once for every
    // other wait), so that a step passes over a board's sleeping hundreds without reading
    // their records and frames, each in memory of its own.
    std::vector<double> routineDue_;
    // No more than the smallest of routineDue_: a step before it has nothing due, and its
    // walk is passed over (a board's thousands of routines sleep through most frames).
    double earliestDue_ = 0;
    // The places in routineDue_ that may wait for the end of the frame (some more than once,
    // some no longer): the end-of-frame step looks at them alone, in order.
    std::vector<size_t> endOfFrameDue_;
    std::vector<size_t> endOfFrameWalk_;  // empty; the room the end-of-frame step walks
    void SetDue(size_t i, double due);
    // Whether the routine's wait is over in this step (the end-of-frame one or the other).
    bool ReadyNow(const RoutineRecord& r, bool endOfFrame) const;
    bool routinesEnded_ = false;  // some record may be cancelled: the sweep has work
    bool inRoutineStep_ = false;

    std::unordered_map<int, SceneEntry> scenes_;
    SceneInfo active_;
    int nextSceneId_ = 1;
    int buildingScene_ = -1;
    std::shared_ptr<SceneLoad> pendingLoad_;
    bool inFrame_ = false;
    bool switching_ = false;

    std::mutex queueMutex_;
    std::vector<std::function<void()>> mainThreadQueue_;
    std::vector<PlatformEvent> platformEvents_;
    bool paused_ = false;
    bool focused_ = true;
    bool quitRequested_ = false;
    bool quit_ = false;
    double fixedAccumulator_ = 0;

    std::unordered_map<TypeKey, void*> services_;
};

}  // namespace evolve
