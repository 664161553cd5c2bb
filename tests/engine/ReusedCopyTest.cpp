// Finished copies kept and used again for their template's next copies: two worlds play the
// same bursts, one keeping its finished copies and one making every copy new, and must look
// the same to everyone at every frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ParticleSystem.h"
#include "engine/Snapshot.h"
#include "engine/SpriteRenderer.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

// Writes down what it hears, with the values it holds, into its world's journal.
class Recorder : public Component {
    EVOLVE_COMPONENT(Recorder)
public:
    std::vector<std::string>* journal = nullptr;
    std::string label = "fresh";
    std::vector<int> values;
    ObjectRef target;
    int frames = 0;

    void OnCreate() override {
        Note("create " + label + " " + std::to_string(values.size()) + " " +
             std::to_string(target.Get() ? target.Get()->CreationId() : 0));
        StartRoutine(Tick());
    }
    void OnFrame() override { ++frames; }
    void OnDestroy() override { Note("destroy " + label + " " + std::to_string(frames)); }

protected:
    void OnAttached() override {
        // A copy's components are attached one at a time.
        Note("attach " + std::to_string(Object().Components().size()));
    }

private:
    void Note(const std::string& what) {
        if (!journal || Object().IsTemplate()) return;
        journal->push_back(std::to_string(Object().CreationId()) + " " + Object().Name() + " " +
                           what);
    }
    Routine Tick() {
        co_await WaitSeconds(0.05);
        Note("tick " + label);
    }
};

struct Side {
    TestWorld world;
    Engine& e = world.engine;
    std::vector<std::string> journal;
    std::vector<std::string> logs;
    SceneObject* burst = nullptr;  // a template with an effect
    SceneObject* spark = nullptr;  // one without, left to be destroyed by hand
    SceneObject* vehicle = nullptr;
    SceneObject* anchor = nullptr;
    std::vector<ObjectRef> made;

    explicit Side(bool reuse) {
        e.ReuseFinishedCopies(reuse);
        e.RegisterScene(0, "Only", [](Engine&) {});
        e.LoadScene(0);
        burst = e.CreateTemplate("Burst");
        burst->SetTag("particle");
        burst->SetLocalScale({0.5f, 0.5f, 1});
        burst->AddComponent<ParticleSystem>()->duration = 0.2;
        burst->AddComponent<Recorder>()->journal = &journal;
        spark = e.CreateTemplate("Spark");
        spark->SetTag("fx");
        spark->AddComponent<Recorder>()->journal = &journal;
        vehicle = e.CreateObject("Vehicle");
        vehicle->SetLocalPosition({1.5f, -2, 0});
        vehicle->SetLocalScale({0.6f, 0.4f, 1});
        anchor = e.CreateObject("Anchor");
        anchor->SetLocalPosition({-3, 4, 0});
        anchor->SetLocalScale({2, 2, 1});
    }

    SceneObject* Made(size_t back) const { return made[made.size() - 1 - back].Get(); }

    // One frame of the script: bursts, copies changed after they were made, templates
    // changed between bursts, effects swept as they end and the rest destroyed by hand.
    void Step(int step) {
        LogCapture capture;
        if (step % 20 == 0) {
            for (int i = 0; i < 6; ++i) {
                SceneObject* copy = e.SpawnMoved(burst, vehicle, anchor);
                copy->GetComponent<ParticleSystem>()->Play();
                made.push_back(copy->Ref());
            }
            Made(0)->GetComponent<Recorder>()->label = "changed";
            Made(0)->GetComponent<Recorder>()->values.push_back(step);
            Made(0)->GetComponent<Recorder>()->target = vehicle->Ref();
            Made(1)->SetName("Renamed");
            Made(2)->SetTag("fx");
            Made(3)->SetActive(false);
            Made(4)->GetComponent<Recorder>()->SetEnabled(false);
            Made(5)->AddComponent<SpriteRenderer>()->sprite = "extra";
            Made(5)->SetLocalScale({3, 3, 1});
            for (int i = 0; i < 3; ++i) made.push_back(e.SpawnMoved(spark, vehicle, anchor)->Ref());
        }
        if (step == 90) burst->GetComponent<Recorder>()->label = "second";
        if (step == 90) burst->GetComponent<ParticleSystem>()->duration = 0.3;
        if (step == 130) burst->AddComponent<SpriteRenderer>()->sprite = "burst";
        if (step == 155 || step == 165) burst->SetActive(step == 165);  // copies made switched off
        if (step == 170) burst->SetName("Later");
        if (step == 190 || step == 210) burst->SetTag(step == 190 ? "fx" : "particle");
        if (step % 25 == 24) {
            for (SceneObject* o : e.FindAllByTag("fx")) e.Destroy(o);
            for (const ObjectRef& r : made) {
                if (SceneObject* o = r.Get(); o && !o->ActiveSelf()) e.Destroy(o);
            }
        }
        e.DestroyStoppedEffects("particle");
        world.Frame();
        logs = capture.Lines();
    }

    std::vector<uint64_t> Ids(const std::vector<SceneObject*>& objects) const {
        std::vector<uint64_t> ids;
        for (const SceneObject* o : objects) ids.push_back(o->CreationId());
        return ids;
    }
    // What the kept references name now (0: gone).
    std::vector<uint64_t> RefsNow() const {
        std::vector<uint64_t> ids;
        for (const ObjectRef& r : made) ids.push_back(r.Get() ? r.Get()->CreationId() : 0);
        return ids;
    }
    uint64_t FoundId(const char* name) const {
        const SceneObject* o = e.Find(name);
        return o ? o->CreationId() : 0;
    }
};

TEST(ReusedCopies, LookToEveryoneAsNewCopies) {
    Side kept(true), fresh(false);
    size_t reused = 0, mostKept = 0;
    for (int step = 0; step < 240; ++step) {
        const size_t before = kept.e.SpareCopies();
        kept.Step(step);
        fresh.Step(step);
        if (step % 20 == 0 && kept.e.SpareCopies() < before)
            reused += before - kept.e.SpareCopies();
        mostKept = std::max(mostKept, kept.e.SpareCopies());
        ASSERT_EQ(Snapshot(kept.e), Snapshot(fresh.e)) << "step " << step;
        ASSERT_EQ(kept.journal, fresh.journal) << "step " << step;
        ASSERT_EQ(kept.logs, fresh.logs) << "step " << step;
        ASSERT_EQ(kept.RefsNow(), fresh.RefsNow()) << "step " << step;
        ASSERT_EQ(kept.Ids(kept.e.Objects()), fresh.Ids(fresh.e.Objects())) << "step " << step;
        for (const char* tag : {"particle", "fx"}) {
            ASSERT_EQ(kept.Ids(kept.e.FindAllByTag(tag)), fresh.Ids(fresh.e.FindAllByTag(tag)))
                << "step " << step << " tag " << tag;
        }
        for (const char* name : {"Burst", "Later", "Renamed", "Spark"})
            ASSERT_EQ(kept.FoundId(name), fresh.FoundId(name)) << "step " << step << " " << name;
        ASSERT_EQ(kept.e.RoutineCount(), fresh.e.RoutineCount()) << "step " << step;
    }
    EXPECT_EQ(fresh.e.SpareCopies(), 0u);
    // A copy of a scene object is never kept: nothing would free what was kept for it.
    const size_t spares = kept.e.SpareCopies();
    kept.e.Destroy(kept.e.SpawnMoved(kept.vehicle, nullptr, kept.anchor));
    kept.world.Frame();
    EXPECT_EQ(kept.e.SpareCopies(), spares);
    EXPECT_GT(reused, 20u);  // the bursts were mostly made of finished copies
    EXPECT_GT(mostKept, 0u);
    // Their templates leave with the scene, and what was kept for them goes too.
    kept.e.LoadScene(0);
    EXPECT_EQ(kept.e.SpareCopies(), 0u);
}

}  // namespace
}  // namespace evolve::test
