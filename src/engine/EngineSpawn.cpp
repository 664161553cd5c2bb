// Copies made under one object and moved at once under another, keeping their world placement.
#include "engine/Engine.h"
#include "platform/Log.h"

namespace evolve {

SceneObject* Engine::SpawnMoved(const SceneObject* original, SceneObject* at,
                                SceneObject* parent, std::optional<Vec3> localScale) {
    if (!original) {
        Log::Error("spawn of a missing template");
        return nullptr;
    }
    if (at && (at->destroyed_ || at->template_)) at = nullptr;
    if (!parent || parent == at || parent->template_ || parent->destroyed_) {
        // Nothing to move, or a move SetParent refuses (and says why).
        SceneObject* copy = CloneTree(original, at);
        if (parent) copy->SetParent(parent, true);
        if (localScale) copy->SetLocalScale(*localScale);
        return copy;
    }
    // Made straight under parent, with the local values the move would leave: the world
    // placement it would have had under `at`, worked out with the same steps as there. An
    // effect is made this way at every payment and every tap, and a copy linked under `at`
    // only to be unlinked again costs about as much as the copy itself.
    const Vec3 worldPos =
        at ? at->TransformPoint(original->localPosition_) : original->localPosition_;
    const Quat worldRot =
        at ? at->Rotation() * original->localRotation_ : original->localRotation_;
    SceneObject* copy = reuseCopies_ ? ReuseSpare(original, parent) : nullptr;
    if (!copy) {
        copy = CloneTree(original, parent);
        MaySpare(*copy, *original);
    }
    // The move and the scale would tell a kept pointer ray to look at the copy again, which
    // a new copy never needs: a collider of its own forgot the ray when it was attached, and
    // without one a second look finds nothing. (Each word costs a look at every tap.)
    copy->localPosition_ = parent->InverseTransformPoint(worldPos);
    copy->localRotation_ = glm::inverse(parent->Rotation()) * worldRot;
    if (localScale) {
        copy->localScale_ = *localScale;
    } else {
        const Vec3 worldScale =
            at ? at->LossyScale() * original->localScale_ : original->localScale_;
        copy->localScale_ = SafeDivide(worldScale, parent->LossyScale());
    }
    return copy;
}

}  // namespace evolve
