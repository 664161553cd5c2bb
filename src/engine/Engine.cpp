#include "engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "engine/Camera.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"

namespace evolve {
namespace {
std::atomic<uint64_t> engineSerials{0};
}  // namespace

Engine::Engine(PreferenceStore& prefs, uint64_t seed)
    : prefs_(prefs), random_(seed), ui_(*this), serial_(++engineSerials) {
    slots_.emplace_back();  // slot 0 stays empty: index 0 never names an object
}

Engine::~Engine() { Shutdown(); }

void Engine::Shutdown() {
    // Everything leaves: OnDestroy while the scene is still whole, then free it all.
    std::vector<SceneObject*> all = objects_;
    for (SceneObject* o : all) {
        if (o->destroyed_ || o->left_) continue;
        o->left_ = true;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->created_) c->OnDestroy();
        }
    }
    DropRoutines();
    for (SceneObject* o : objects_) o->destroyed_ = true;
    for (SceneObject* o : templates_) o->destroyed_ = true;
    ++membersVersion_;
    StructureChanged();
    std::vector<SceneObject*> batch = objects_;
    batch.insert(batch.end(), templates_.begin(), templates_.end());
    objects_.clear();
    templates_.clear();
    RemoveObjects(batch);
    destroyQueue_.clear();
    pendingCreate_.clear();
}

// --- scenes -----------------------------------------------------------------------------

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder build) {
    scenes_[buildIndex] = SceneEntry{std::move(name), std::move(build)};
}

bool Engine::LoadScene(int buildIndex) {
    if (!scenes_.count(buildIndex)) {
        Log::Warn("no scene with build index " + std::to_string(buildIndex));
        return false;
    }
    if (inFrame_ || switching_) {
        // Tearing the scene down under the running hooks would pull objects out of the loop
        // that is calling them: load at the frame boundary instead.
        Log::Warn("scene " + std::to_string(buildIndex) +
                  " requested during a frame: it loads at the end of the frame");
        LoadSceneAsync(buildIndex);
        return true;
    }
    SwitchScene(buildIndex);
    return true;
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(int buildIndex) {
    if (!scenes_.count(buildIndex)) {
        Log::Warn("no scene with build index " + std::to_string(buildIndex));
        return nullptr;
    }
    auto load = std::make_shared<SceneLoad>();
    load->buildIndex = buildIndex;
    pendingLoad_ = load;
    return load;
}

void Engine::KeepAcrossLoads(SceneObject* object) {
    if (!object || object->template_) return;
    while (object->parent_) object = object->parent_;  // whole trees survive
    std::vector<SceneObject*> stack{object};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->sceneId_ = kSurvivingScene;
        stack.insert(stack.end(), o->children_.begin(), o->children_.end());
    }
}

void Engine::SwitchScene(int buildIndex) {
    // The replaced scenes' components get OnDestroy while their scene is still whole (the
    // board counts itself there), then the objects go.
    switching_ = true;
    std::vector<SceneObject*> leaving;
    for (SceneObject* o : objects_) {
        if (o->sceneId_ != kSurvivingScene && !o->destroyed_) leaving.push_back(o);
    }
    for (SceneObject* o : leaving) {
        if (o->left_) continue;
        o->left_ = true;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->created_) c->OnDestroy();
        }
    }
    // Everything of the old scenes goes, also what their OnDestroy hooks made just now.
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject* o = objects_[i];
        if (o->sceneId_ != kSurvivingScene) MarkDestroyed(o);
    }
    RemoveDestroyed();  // the leaving objects and whatever their hooks destroyed, once each
    std::vector<SceneObject*> oldTemplates;
    for (SceneObject* t : templates_) {
        if (t->sceneId_ != kSurvivingScene) oldTemplates.push_back(t);
    }
    std::erase_if(templates_, [](SceneObject* t) { return t->sceneId_ != kSurvivingScene; });
    RemoveObjects(oldTemplates);

    const SceneEntry& entry = scenes_.at(buildIndex);
    active_ = SceneInfo{nextSceneId_++, buildIndex, entry.name};
    buildingScene_ = active_.id;
    entry.build(*this);
    buildingScene_ = -1;
    switching_ = false;
    prefs_.Save();
    prefs_.Checkpoint();
    if (onSceneChanged) onSceneChanged();
}

// --- objects ----------------------------------------------------------------------------

SceneObject* Engine::NewObject(std::string name, SceneObject* parent, bool isTemplate,
                               int sceneId, const std::string* tag) {
    auto* o = new SceneObject(this, std::move(name), sceneId, isTemplate);
    if (tag) o->tag_ = *tag;  // a copy goes straight into its tag's list
    Enlist(o, parent);
    return o;
}

void Engine::Enlist(SceneObject* o, SceneObject* parent, Spares* kin) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].object.reset(o);
    o->slot_ = slot;
    o->generation_ = slots_[slot].generation;
    o->creationId_ = nextCreationId_++;
    if (o->template_) {
        templates_.push_back(o);
    } else {
        objects_.push_back(o);
        IndexNew(o, kin);
    }
    if (parent) {
        o->parent_ = parent;
        parent->children_.push_back(o);
    }
    // A new object changes no other object's place in the hierarchy, and its own activity
    // is worked out when first asked.
    StructureChanged();
}

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
    int scene = parent ? parent->sceneId_ : (buildingScene_ >= 0 ? buildingScene_ : active_.id);
    bool isTemplate = parent && parent->template_;
    return NewObject(std::move(name), parent, isTemplate, scene);
}

SceneObject* Engine::CreateTemplate(std::string name, SceneObject* parent) {
    int scene = parent ? parent->sceneId_ : (buildingScene_ >= 0 ? buildingScene_ : active_.id);
    if (parent && !parent->template_) {
        // Inside the scene it would be found, drawn and destroyed with its parent.
        Log::Warn("template '" + name + "' cannot sit under scene object '" + parent->name_ +
                  "': kept outside the scene");
        parent = nullptr;
    }
    return NewObject(std::move(name), parent, true, scene);
}

SceneObject* Engine::CloneTree(const SceneObject* original, SceneObject* parent) {
    int scene = parent ? parent->sceneId_ : (buildingScene_ >= 0 ? buildingScene_ : active_.id);
    SceneObject* copy = NewObject(original->name_, parent, false, scene, &original->tag_);
    CopyOwnValues(*original, *copy);
    copy->components_.reserve(original->components_.size());
    for (const auto& c : original->components_) copy->Attach(c->Clone());
    for (const SceneObject* child : original->children_) {
        if (!child->destroyed_) CloneTree(child, copy);
    }
    return copy;
}

SceneObject* Engine::Spawn(const SceneObject* original, Vec3 position, Quat rotation) {
    if (!original) {
        Log::Error("spawn of a missing template");
        return nullptr;
    }
    SceneObject* copy = CloneTree(original, nullptr);
    copy->localPosition_ = position;
    copy->localRotation_ = rotation;
    return copy;
}

SceneObject* Engine::Spawn(const SceneObject* original, SceneObject* parent) {
    if (!original) {
        Log::Error("spawn of a missing template");
        return nullptr;
    }
    if (parent && (parent->destroyed_ || parent->template_)) parent = nullptr;
    return CloneTree(original, parent);
}

void Engine::Destroy(SceneObject* object) {
    if (!object || object->template_) return;
    MarkDestroyed(object);
}

void Engine::MarkDestroyed(SceneObject* o) {
    if (o->destroyed_) return;
    o->destroyed_ = true;
    ++membersVersion_;
    physics_.Touched(*o);
    StructureChanged();
    ++destroyMarks_;
    destroyQueue_.push_back(o);
    for (SceneObject* child : o->children_) MarkDestroyed(child);
}

const WallClock& Engine::Wall() const {
    static const WallClock systemClock;
    const WallClock* clock = Service<WallClock>();
    return clock ? *clock : systemClock;
}

SceneObject* Engine::Resolve(const ObjectRef& ref) const {
    if (ref.engine_ != this || ref.index_ == 0 || ref.index_ >= slots_.size()) return nullptr;
    const Slot& s = slots_[ref.index_];
    if (s.generation != ref.generation_ || !s.object) return nullptr;
    SceneObject* o = s.object.get();
    return o->destroyed_ ? nullptr : o;
}

Camera* Engine::MainCamera() const {
    SceneObject* o = mainCamera_.First(*this);
    return o ? o->GetComponent<Camera>() : nullptr;
}

Vec2 Engine::ScreenToWorld(Vec2 screen) const {
    Camera* cam = MainCamera();
    return cam ? Vec2(cam->ScreenToWorld(screen, screenSize_)) : screen;
}

Vec2 Engine::WorldToScreen(Vec3 world) const {
    Camera* cam = MainCamera();
    return cam ? cam->WorldToScreen(world, screenSize_) : Vec2(world);
}

// --- creation and switching on ------------------------------------------------------------

void Engine::QueueCreate(Component* c) {
    if (c->created_ || c->pendingCreate_) return;
    c->pendingCreate_ = true;
    pendingCreate_.push_back({c->object_->Ref(), c});
}

void Engine::ComponentSwitchedOn(Component* c) {
    if (!c->object_ || c->object_->template_) return;
    if (!c->created_) {
        QueueCreate(c);
    } else if (!c->pendingFocus_) {
        // A component switched on while the app has focus hears about it once.
        c->pendingFocus_ = true;
        pendingCreate_.push_back({c->object_->Ref(), c});
    }
}

bool Engine::RunCreationHooks() {
    bool ran = false;
    // The two lists trade places and keep their room: a tap queues a hundred-odd components,
    // and a list grown from nothing every frame would reallocate eight times for them.
    std::vector<Pending> batch = std::move(spareCreate_);
    // Components created by creation hooks start in this same step.
    while (!pendingCreate_.empty()) {
        batch.clear();
        batch.swap(pendingCreate_);
        for (const Pending& p : batch) {
            SceneObject* o = Resolve(p.object);
            if (!o) continue;
            Component* c = p.component;
            bool wasCreated = c->created_;
            bool wantsFocus = c->pendingFocus_;
            c->pendingCreate_ = false;
            c->pendingFocus_ = false;
            if (!c->enabled_ || !o->ActiveInHierarchy()) continue;
            if (!wasCreated) {
                c->created_ = true;
                StructureChanged();
                c->OnCreate();
                ran = true;
            } else if (!wantsFocus) {
                continue;
            }
            if (focused_ && c->enabled_ && !o->destroyed_) c->OnFocus(true);
        }
    }
    batch.clear();
    spareCreate_ = std::move(batch);
    return ran;
}

// --- the frame ------------------------------------------------------------------------------

void Engine::RebuildRunning() {
    frameRunning_.clear();
    fixedRunning_.clear();
    for (uint32_t i = 0; i < objects_.size(); ++i) {
        const SceneObject* o = objects_[i];
        if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
        for (uint32_t k = 0; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            if (!c->created_ || !c->enabled_) continue;
            const uint8_t hooks = c->EveryFrameHooks();
            if (hooks & Component::kFrameHook) frameRunning_.push_back({c, i, k});
            if (hooks & Component::kFixedStepHook) fixedRunning_.push_back({c, i, k});
        }
    }
    runningVersion_ = structureVersion_;
}

// Calls hook on every created, enabled component of every live, active object, in creation
// order, checking each one as it comes. Objects made meanwhile wait for their creation step;
// an object that a hook destroys or switches off hears nothing more in this pass (a merged
// object must not act again).
template <class Hook>
void Engine::WalkObjects(size_t i, size_t k, size_t end, Hook& hook) {
    for (; i < end && i < objects_.size(); ++i, k = 0) {
        SceneObject* o = objects_[i];
        if (o->destroyed_ || !o->ActiveInHierarchy()) continue;
        for (; k < o->components_.size(); ++k) {
            Component* c = o->components_[k].get();
            if (!c->created_ || !c->enabled_) continue;
            hook(c);
            if (o->destroyed_ || !o->ActiveInHierarchy()) break;
        }
    }
}

// The same walk, but while no hook switches anything on, off, in or out it runs over the
// cached list alone; after the first change it goes on from there as GoOnAfterChange says.
template <class Hook>
void Engine::ForEachRunning(Hook&& hook, uint8_t hooks) {
    const size_t end = objects_.size();
    // The rare passes of the other hooks walk the objects, and so does a pass inside a pass
    // (it leaves the outer pass's list alone).
    if (walkingRunning_ || hooks == 0) {
        WalkObjects(0, 0, end, hook);
        return;
    }
    if (runningVersion_ != structureVersion_) RebuildRunning();
    walkingRunning_ = true;
    const uint64_t version = structureVersion_;
    const uint64_t marks = destroyMarks_;
    const std::vector<Running>& list =
        hooks == Component::kFrameHook ? frameRunning_ : fixedRunning_;
    for (const Running& r : list) {
        hook(r.component);
        if (structureVersion_ != version) {
            GoOnAfterChange(list, size_t(&r - list.data()), end, version, marks, hook);
            return;
        }
    }
    walkingRunning_ = false;
}

// After the hook of list[n] changed something: while the changes are only objects marked
// destroyed, the pass goes on down the list passing over the destroyed (nothing else can
// have changed: anything more would have counted as more than a destruction); after any
// other change it goes on with the checked walk from there. A finished effect swept by the
// first board object of a frame is such a destruction, and the checked walk over every
// object after it cost more than the rest of the pass.
template <class Hook>
void Engine::GoOnAfterChange(const std::vector<Running>& list, size_t n, size_t end,
                             uint64_t version, uint64_t marks, Hook& hook) {
    for (;;) {
        if (structureVersion_ - version != destroyMarks_ - marks) {
            walkingRunning_ = false;
            WalkObjects(list[n].object, list[n].index + 1, end, hook);
            return;
        }
        version = structureVersion_;
        marks = destroyMarks_;
        for (++n; n < list.size(); ++n) {
            if (list[n].component->object_->destroyed_) continue;
            hook(list[n].component);
            if (structureVersion_ != version) break;
        }
        if (n == list.size()) break;
    }
    walkingRunning_ = false;
}

void Engine::PostToMainThread(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    mainThreadQueue_.push_back(std::move(task));
}

void Engine::QueuePause(bool paused) { platformEvents_.push_back({PlatformEvent::Pause, paused}); }
void Engine::QueueFocus(bool focused) {
    platformEvents_.push_back({PlatformEvent::Focus, focused});
}
void Engine::RequestQuit() {
    if (quitRequested_) return;
    quitRequested_ = true;
    platformEvents_.push_back({PlatformEvent::Focus, false});
    platformEvents_.push_back({PlatformEvent::Pause, true});
    platformEvents_.push_back({PlatformEvent::Quit, true});
}

void Engine::QueuePlatformTask(std::function<void()> task) {
    platformEvents_.push_back({PlatformEvent::Task, false, std::move(task)});
}

void Engine::DeliverPlatformEvents() {
    std::vector<PlatformEvent> events;
    events.swap(platformEvents_);
    for (const PlatformEvent& e : events) {
        if (quit_) break;
        if (e.kind == PlatformEvent::Task) {
            if (e.task) e.task();
            continue;
        }
        if (e.kind == PlatformEvent::Pause) paused_ = e.value;
        if (e.kind == PlatformEvent::Focus) focused_ = e.value;
        ForEachRunning([&](Component* c) {
            switch (e.kind) {
                case PlatformEvent::Pause: c->OnPause(e.value); break;
                case PlatformEvent::Focus: c->OnFocus(e.value); break;
                case PlatformEvent::Quit: c->OnQuit(); break;
                case PlatformEvent::Task: break;
            }
        });
        if (e.kind == PlatformEvent::Quit) quit_ = true;
    }
}

void Engine::RunFrame(double frameTime) {
    inFrame_ = true;
    RunFrameSteps(frameTime);
    inFrame_ = false;
    if (pendingLoad_ && !quit_ && !paused_) {
        auto load = std::move(pendingLoad_);
        SwitchScene(load->buildIndex);
        load->done = true;
    }
}

void Engine::RunFrameSteps(double frameTime) {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        tasks.swap(mainThreadQueue_);
    }
    for (auto& task : tasks) task();

    DeliverPlatformEvents();
    if (quit_ || paused_) return;

    double dt = std::clamp(frameTime, 0.0, GameTime::kMaxFrameTime);
    time_.deltaTime = dt;
    time_.time += dt;
    time_.frame += 1;

    input_.Sample();
    ui_.Route();
    // A new scene's hooks run here, in its first frame, and change what lies under a press
    // that began in it (they hide the panels the scene is built with).
    if (RunCreationHooks()) ui_.DecidePressAgain();

    fixedAccumulator_ += dt;
    int steps = 0;
    while (fixedAccumulator_ + 1e-9 >= GameTime::kFixedStep &&
           steps < GameTime::kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= GameTime::kFixedStep;
        ++steps;
        ForEachRunning([](Component* c) { c->OnFixedStep(); }, Component::kFixedStepHook);
    }
    if (steps == GameTime::kMaxFixedStepsPerFrame && fixedAccumulator_ >= GameTime::kFixedStep) {
        fixedAccumulator_ = 0;  // a slow frame drops the fixed steps it cannot catch up on
    }

    const double now = time_.time;
    ForEachRunning(
        [now](Component* c) {
            if (!(now <= c->frameSleep_)) c->OnFrame();
        },
        Component::kFrameHook);

    StepRoutines(false);
    StepRoutines(true);
    RemoveDestroyed();
}

// --- destruction ----------------------------------------------------------------------------

void Engine::RemoveDestroyed() {
    while (!destroyQueue_.empty()) {
        std::vector<SceneObject*> batch;
        batch.swap(destroyQueue_);
        for (SceneObject* o : batch) {
            if (o->left_) continue;
            o->left_ = true;
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (c->created_) c->OnDestroy();
            }
        }
        Purge(batch);
    }
}

void Engine::Purge(const std::vector<SceneObject*>& batch) {
    std::erase_if(objects_, [](SceneObject* o) { return o->destroyed_; });
    RemoveObjects(batch);
}

void Engine::RemoveObjects(const std::vector<SceneObject*>& batch) {
    // Out of their parents' child lists and out of the indexes a batch at a time: a burst of
    // effects ends together, and one by one each would move the rest of the list.
    std::vector<SceneObject*> parents;
    for (SceneObject* o : batch) {
        o->purging_ = true;
        if (o->parent_) parents.push_back(o->parent_);
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (SceneObject* parent : parents)
        std::erase_if(parent->children_, [](const SceneObject* c) { return c->purging_; });
    for (SceneObject* o : batch) o->parent_ = nullptr;
    IndexRemoveLeaving(byName_, batch, &SceneObject::name_);
    IndexRemoveLeaving(byTag_, batch, &SceneObject::tag_);
    for (SceneObject* o : batch) {
        physics_.Forget();  // the kept pointer ray may name it among what was touched
        for (auto& c : o->components_) {
            StopRoutines(c.get());
            c->OnDetached();
        }
        for (SceneObject* child : o->children_) child->parent_ = nullptr;
        o->children_.clear();
        HierarchyChanged();
        Slot& s = slots_[o->slot_];
        s.generation += 1;
        freeSlots_.push_back(o->slot_);
        Retire(std::move(s.object));
    }
}

}  // namespace evolve
