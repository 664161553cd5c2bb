// Finished copies kept for the next copy of their template. Every payment and every tap
// makes an effect and half a second later it leaves: the object, its components, its name
// and its lists are set back to the template's values in place instead of being freed and
// made again. What anyone can see is what a new object shows: the constructor's own state,
// a free slot and its generation (old references read as gone), a new creation id at the
// end of the creation and find order, the scene of its parent, and the creation hook.
#include <algorithm>
#include <new>

#include "engine/Engine.h"

namespace evolve {
namespace {
constexpr size_t kMostSpares = 4096;  // of one template: a 1000-object board's bursts
}  // namespace

void Engine::ReuseFinishedCopies(bool reuse) {
    reuseCopies_ = reuse;
    if (!reuse) spares_.clear();
}

size_t Engine::SpareCopies() const {
    size_t n = 0;
    for (const Spares& s : spares_) n += s.kept.size();
    return n;
}

Engine::Spares* Engine::SparesOf(uint64_t templateId) {
    for (Spares& s : spares_) {
        if (s.templateId == templateId) return &s;
    }
    return nullptr;
}

void Engine::CopyOwnValues(const SceneObject& original, SceneObject& copy) {
    copy.active_ = original.active_;
    copy.activeStamp_ = 0;  // its activity is worked out anew
    copy.localPosition_ = original.localPosition_;
    copy.localRotation_ = original.localRotation_;
    copy.localScale_ = original.localScale_;
}

void Engine::MaySpare(SceneObject& copy, const SceneObject& original) {
    // Copies of templates only: a template's leaving frees what was kept for it.
    if (!reuseCopies_ || !original.template_ || !original.children_.empty() ||
        original.destroyed_)
        return;
    for (const auto& c : original.components_) {
        if (!c->Reusable()) return;
    }
    copy.spareOf_ = original.creationId_;
    if (!SparesOf(original.creationId_)) spares_.push_back({original.creationId_, {}});
}

void Engine::Retire(std::unique_ptr<SceneObject> object) {
    SceneObject& o = *object;
    if (o.template_) {
        std::erase_if(spares_, [&](const Spares& s) { return s.templateId == o.creationId_; });
        return;
    }
    if (o.spareOf_ == 0 || !o.children_.empty()) return;
    Spares* spares = SparesOf(o.spareOf_);  // none: its template has gone
    if (spares && spares->kept.size() < kMostSpares) spares->kept.push_back(std::move(object));
}

SceneObject* Engine::ReuseSpare(const SceneObject* original, SceneObject* parent) {
    if (!original->children_.empty()) return nullptr;
    Spares* spares = SparesOf(original->creationId_);
    if (!spares || spares->kept.empty()) return nullptr;
    std::unique_ptr<SceneObject> spare = std::move(spares->kept.back());
    spares->kept.pop_back();
    // The template may have changed since (a component added or taken away): only the same
    // components in the same order will do, and a spare that does not fit is freed.
    const auto& parts = original->components_;
    if (spare->components_.size() != parts.size() ||
        !std::equal(parts.begin(), parts.end(), spare->components_.begin(),
                    [](const auto& a, const auto& b) { return a->Type() == b->Type(); }))
        return nullptr;
    // Built anew in the old one's storage, so that every field is what the constructor
    // gives a new object; only its components and the room of their list are kept.
    std::vector<std::unique_ptr<Component>> kept = std::move(spare->components_);
    SceneObject* o = spare.release();
    o->~SceneObject();
    ::new (static_cast<void*>(o)) SceneObject(this, *original, parent->sceneId_);
    o->components_.swap(spareParts_);
    Enlist(o, parent, spares);
    o->spareOf_ = original->creationId_;
    CopyOwnValues(*original, *o);
    // One at a time, as copies are attached: a component's attach hook sees the ones
    // before it and none after.
    for (size_t i = 0; i < kept.size(); ++i) {
        Component* c = kept[i].get();
        c->AssignFrom(*parts[i]);
        o->components_.push_back(std::move(kept[i]));
        o->Attached(c);
    }
    kept.clear();
    spareParts_.swap(kept);
    return o;
}

}  // namespace evolve
