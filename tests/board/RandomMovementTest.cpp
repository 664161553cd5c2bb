// Wandering: the shared 10-second schedule from 20 s on, gliding and resting.
#include <gtest/gtest.h>

#include <cmath>

#include "BoardWorld.h"
#include "board/RandomMovement.h"

namespace evolve::test {
namespace {

// A lone wandering object: nothing else in the world draws random numbers.
class WanderWorld : public TestWorld {
public:
    WanderWorld() { frameTime = 1.0 / 64; }  // sums to whole seconds exactly
    RandomMovement* Add(Vec3 local) {
        SceneObject* o = engine.CreateObject("wanderer", pool);
        o->SetLocalPosition(local);
        return o->AddComponent<RandomMovement>();
    }
    void RunUntil(double t) {
        while (engine.Time().time + 1e-9 < t) Frame();
    }
    SceneObject* pool = engine.CreateObject("Pool2");
};

TEST(RandomMovement, AnObjectCreatedEarlyRestsUntilTwentySeconds) {
    WanderWorld w;
    w.pool->SetLocalPosition(Vec3(13, 0, 0));
    w.RunUntil(5);
    RandomMovement* m = w.Add(Vec3(0, 0, 0));
    w.RunUntil(20);
    EXPECT_FALSE(m->ShouldMove());
    EXPECT_EQ(m->Object().LocalPosition(), Vec3(0, 0, 0));
    w.Frame();
    EXPECT_TRUE(m->ShouldMove());
    EXPECT_GE(m->RandX(), -4);
    EXPECT_LE(m->RandX(), 3);
    EXPECT_GE(m->RandY(), -8);
    EXPECT_LE(m->RandY(), 7);
}

// The schedule runs 20, 30, .. 100 for everyone: a late object catches up one pick a frame.
TEST(RandomMovement, ALateObjectPicksOnEachOfItsFirstNineFramesThenWaits) {
    WanderWorld w;
    w.RunUntil(100);
    w.Add(Vec3(0, 0, 0));
    w.Frames(10);  // creation, then nine picks and one frame without
    Random reference(1);
    for (int i = 0; i < 9; ++i) {
        reference.Range(-4, 3);
        reference.Range(-8, 7);
    }
    EXPECT_EQ(w.engine.Rand().Range(0, 1 << 30), reference.Range(0, 1 << 30));
    w.RunUntil(110);
    EXPECT_EQ(w.engine.Rand().Range(0, 1 << 30), reference.Range(0, 1 << 30));
}

TEST(RandomMovement, GlidesAtMostSpeedTimesFrameTimeAndRestsWithinOneUnit) {
    WanderWorld w;
    w.RunUntil(20);
    RandomMovement* m = w.Add(Vec3(9, -12, 4));  // far from every target, z above the plane
    w.Frame();                                   // created
    Vec3 last = m->Object().LocalPosition();
    int frames = 0;
    do {
        w.Frame();
        Vec3 p = m->Object().LocalPosition();
        EXPECT_LE(glm::distance(p, last), 10.0f / 64.0f + 1e-5f);
        EXPECT_LE(p.z, last.z);
        last = p;
    } while (m->ShouldMove() && ++frames < 1000);
    Vec3 p = m->Object().LocalPosition();
    EXPECT_LE(std::fabs(p.x - m->RandX()), 1.0f);
    EXPECT_LE(std::fabs(p.y - m->RandY()), 1.0f);
    EXPECT_GT(std::fabs(p.x - m->RandX()) + std::fabs(p.y - m->RandY()), 0.0f);  // short of it
    EXPECT_LT(p.z, 4.0f);
    w.Frames(30);
    EXPECT_EQ(m->Object().LocalPosition(), p);  // resting until the next pick
}

TEST(RandomMovement, SwitchedOffItStaysPut) {
    WanderWorld w;
    w.RunUntil(20);
    RandomMovement* m = w.Add(Vec3(9, -12, 0));
    w.Frames(3);
    m->SetEnabled(false);
    Vec3 p = m->Object().LocalPosition();
    w.RunUntil(60);
    EXPECT_EQ(m->Object().LocalPosition(), p);
}

}  // namespace
}  // namespace evolve::test
