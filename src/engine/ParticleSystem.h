#pragma once

#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"

namespace evolve {

// A short burst of particles. "Is playing" follows the effect's duration in game time; the
// front end draws the burst from the time since Play.
class ParticleSystem : public Component {
    EVOLVE_COMPONENT(ParticleSystem)
public:
    double duration = 0.5;
    int count = 12;
    float speed = 3.0f;  // world units per second
    float particleSize = 0.25f;
    Color color{1, 0.85f, 0.2f, 1};
    bool playOnCreate = false;

    void Play();
    void Stop();
    bool IsPlaying() const;
    // Seconds since Play (negative when never played).
    double Elapsed() const;

    void OnCreate() override {
        if (playOnCreate) Play();
    }

private:
    double startedAt_ = -1;
    bool playing_ = false;
};

}  // namespace evolve
