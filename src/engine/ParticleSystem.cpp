/*
 * Keeps a start time and a flag, and works out play state from game time on demand.
 */
#include "engine/ParticleSystem.h"

#include "engine/Engine.h"

namespace evolve {

void ParticleSystem::Play() {
    startedAt_ = GetEngine().Time().time;
    playing_ = true;
}

void ParticleSystem::Stop() {
    playing_ = false;
    if (!Object().IsTemplate()) GetEngine().EffectStopped();
}

bool ParticleSystem::IsPlaying() const {
    return playing_ && GetEngine().Time().time - startedAt_ < duration;
}

// Keeps growing past duration until Stop, which makes it -1 again.
double ParticleSystem::Elapsed() const {
    return playing_ ? GetEngine().Time().time - startedAt_ : -1;
}

}  // namespace evolve
