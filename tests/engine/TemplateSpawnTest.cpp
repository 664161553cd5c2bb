// Templates (outside the scene: never found, never updated) and spawning deep copies of them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string_view>

#include "HookLog.h"
#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks that templates stay out of the scene, that Spawn makes independent deep copies of them,
// and that SpawnMoved leaves the same result as Spawn followed by SetParent. Piece serves as the
// probe: its fields cover a number, a string, a list and an object reference, and its counters
// show which hooks have run. A copy exists with its values as soon as Spawn returns, but its hooks
// wait for the next frame, so tests look at the fields first and then run a frame. The SpawnMoved
// tests do the same work both ways and compare the results exactly.
class Piece : public Component {
    EVOLVE_COMPONENT(Piece)
public:
    int level = 1;
    std::string label = "fresh";
    std::vector<int> history;
    // Points at an object outside the template, so a copy has to keep the same target instead of
    // getting a copy of it.
    ObjectRef target;
    // On a template both counters stay 0, so the numbers on a spawned copy come from its own
    // hooks.
    int creates = 0;
    int frames = 0;
    void OnCreate() override { ++creates; }
    void OnFrame() override { ++frames; }
};

// Compares per axis with a tolerance, for placements that went through parent transforms and may
// be rounded. Tests that need equal bits do not use it.
void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(Templates, AreNeverFoundNeverUpdatedNeverHit) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* tmpl = e.CreateTemplate("Lvl");
    tmpl->SetTag("Level");
    Piece* piece = tmpl->AddComponent<Piece>();
    tmpl->AddComponent<BoxCollider2D>();
    SceneObject* child = e.CreateObject("LvlChild", tmpl);  // a template's child is one too
    Piece* childPiece = child->AddComponent<Piece>();
    // Counted after the template got its collider, so the later comparison shows that the
    // switching and the frames below registered nothing new.
    const size_t colliders = e.Physics().ColliderCount();

    // On a scene object these switches, the destroy call and the focus events could start hooks or
    // removal. Here they must have no effect.
    tmpl->SetActive(false);
    tmpl->SetActive(true);
    piece->SetEnabled(false);
    piece->SetEnabled(true);
    e.Destroy(tmpl);  // not a scene object: ignored
    e.QueueFocus(false);
    e.QueueFocus(true);
    world.Frames(5);
    // Quitting is one more occasion on which hooks could run, so it comes before the counters are
    // read.
    e.RequestQuit();
    world.Frame();

    EXPECT_TRUE(tmpl->IsTemplate());
    EXPECT_TRUE(child->IsTemplate());
    EXPECT_EQ(e.Find("Lvl"), nullptr);
    EXPECT_EQ(e.Find("LvlChild"), nullptr);
    EXPECT_THAT(e.FindAllByTag("Level"), IsEmpty());
    EXPECT_THAT(e.Objects(), IsEmpty());
    // The counters only go up from 0, so a sum of 0 means that each of them is 0.
    EXPECT_EQ(piece->creates + piece->frames + childPiece->creates + childPiece->frames, 0);
    EXPECT_FALSE(piece->Created());
    EXPECT_EQ(e.Physics().ColliderCount(), colliders);
    // A ray without length asks about a single point, the origin, where the template's collider
    // was left.
    EXPECT_THAT(e.Physics().RayCastAll({0, 0}, {0, 0}, 0), IsEmpty());
    // A reference still resolves although Find does not see the object, and the earlier Destroy
    // has not removed it.
    EXPECT_EQ(ObjectRef(tmpl).Get(), tmpl) << "still there to spawn from";
}

TEST(Spawn, DeepCopiesCurrentFieldValuesChildrenAndSwitches) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* tmpl = e.CreateTemplate("Lvl");
    tmpl->SetTag("Level");
    Piece* piece = tmpl->AddComponent<Piece>();
    // An engine component whose value is set through a method, to show that copying is not limited
    // to the test's own type. 0.25 has an exact float form, so it can be compared with ==.
    tmpl->AddComponent<Image>()->SetFill(0.25f);
    SceneObject* child = e.CreateObject("Badge", tmpl);
    child->SetTag("Badge");
    child->AddComponent<Piece>()->level = 3;
    SceneObject* hidden = e.CreateObject("Hidden", child);
    // The object and its component are switched off separately, and the copy has to carry over
    // both switches.
    hidden->SetActive(false);
    Piece* off = hidden->AddComponent<Piece>();
    off->SetEnabled(false);
    // Values set after the template was made are the ones copied.
    piece->level = 7;
    piece->label = "seven";
    piece->history = {1, 2, 3};
    SceneObject* board = e.CreateObject("Board");
    piece->target = board;

    // No frame has run yet: the checks that follow rely on the copy being complete when Spawn
    // returns.
    SceneObject* copy = e.Spawn(tmpl, board);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsTemplate());
    EXPECT_EQ(copy->Name(), "Lvl");
    EXPECT_EQ(copy->Tag(), "Level");
    EXPECT_EQ(copy->Parent(), board);
    Piece* copied = copy->GetComponent<Piece>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, piece);
    EXPECT_EQ(copied->level, 7);
    EXPECT_EQ(copied->label, "seven");
    EXPECT_THAT(copied->history, ElementsAre(1, 2, 3));
    EXPECT_EQ(copied->target.Get(), board);
    EXPECT_EQ(copy->GetComponent<Image>()->Fill(), 0.25f);
    // The copied component must belong to the new object; a plain copy of its owner would still
    // lead to the template.
    EXPECT_EQ(&copied->Object(), copy);

    // Asserted because the next line takes the first child.
    ASSERT_EQ(copy->ChildCount(), 1u);
    SceneObject* copiedChild = copy->Children()[0];
    EXPECT_EQ(copiedChild->Name(), "Badge");
    EXPECT_EQ(copiedChild->Tag(), "Badge");
    EXPECT_FALSE(copiedChild->IsTemplate());
    EXPECT_EQ(copiedChild->GetComponent<Piece>()->level, 3);
    ASSERT_EQ(copiedChild->ChildCount(), 1u);
    SceneObject* copiedHidden = copiedChild->Children()[0];
    EXPECT_FALSE(copiedHidden->ActiveSelf());
    EXPECT_FALSE(copiedHidden->GetComponent<Piece>()->Enabled());

    // The copy is its own: changing one leaves the other alone.
    piece->level = 9;
    piece->history.push_back(4);
    copied->label = "changed";
    EXPECT_EQ(copied->level, 7);
    EXPECT_THAT(copied->history, ElementsAre(1, 2, 3));
    EXPECT_EQ(piece->label, "seven");

    // It is a scene object like any other, starting at the next frame.
    EXPECT_EQ(e.Find("Lvl"), copy);
    EXPECT_THAT(e.FindAllByTag("Badge"), ElementsAre(copiedChild));
    // The copy can be found at once, but its hooks have not run before the next frame.
    EXPECT_EQ(copied->creates, 0);
    world.Frame();
    EXPECT_EQ(copied->creates, 1);
    EXPECT_EQ(copied->frames, 1);
    // Sits on an inactive object and is disabled itself, so the frame passes it by.
    EXPECT_EQ(copiedHidden->GetComponent<Piece>()->creates, 0);
    // Spawning from the template and running a frame must not start the template's own components.
    EXPECT_EQ(piece->creates + piece->frames, 0);
}

// Where a copy lands: at a given world placement (with the template's scale), or under a
// parent with the template's own local placement.
TEST(Spawn, PlacesTheCopyAtTheGivenPlacementOrAtTheTemplatesStoredOne) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* tmpl = e.CreateTemplate("Lvl");
    const Vec3 stored{1, 2, -1};
    const Quat storedRot = QuatFromEulerDegrees(0, 0, 30);
    tmpl->SetLocalPosition(stored);
    tmpl->SetLocalRotation(storedRot);
    tmpl->SetLocalScale({0.5f, 0.5f, 1});

    // The given position and rotation replace the stored ones, while the stored scale of 0.5
    // stays.
    SceneObject* atPoint = e.Spawn(tmpl, Vec3(4, 5, 0), SpawnRotation());
    ExpectNear(atPoint->Position(), {4, 5, 0});
    EXPECT_NEAR(glm::dot(atPoint->Rotation(), SpawnRotation()), 1.0f, 1e-5f);
    ExpectNear(atPoint->LocalScale(), {0.5f, 0.5f, 1});
    EXPECT_EQ(atPoint->Parent(), nullptr);

    // The cast selects the overload that takes a parent, here without one, so the stored local
    // placement becomes the world placement.
    SceneObject* atStored = e.Spawn(tmpl, static_cast<SceneObject*>(nullptr));
    ExpectNear(atStored->Position(), stored);
    // A quaternion and its negative describe the same rotation, so the absolute value accepts
    // either sign.
    EXPECT_NEAR(std::fabs(glm::dot(atStored->Rotation(), storedRot)), 1.0f, 1e-5f);

    SceneObject* parent = e.CreateObject("Parent");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 1});
    // The parent doubles x and y and adds 10 to x: the stored (1, 2, -1) lands at (10 + 2, 4, -1)
    // in the world, and the scale of 0.5 becomes 1.
    SceneObject* underParent = e.Spawn(tmpl, parent);
    EXPECT_EQ(underParent->Parent(), parent);
    ExpectNear(underParent->LocalPosition(), stored);
    ExpectNear(underParent->Position(), Vec3(12, 4, -1));
    ExpectNear(underParent->LossyScale(), {1, 1, 1});

    // A child template keeps its placement relative to its own template parent.
    SceneObject* childTmpl = e.CreateObject("ChildTmpl", tmpl);
    // Only this local offset goes to the copy. The outer template's own position of (1, 2, -1)
    // must not be added.
    childTmpl->SetLocalPosition({0, 3, 0});
    SceneObject* fromChild = e.Spawn(childTmpl, parent);
    ExpectNear(fromChild->LocalPosition(), {0, 3, 0});
}

TEST(Spawn, BadInputIsReportedAndLosesNothing) {
    TestWorld world;
    Engine& e = world.engine;
    LogCapture logs;
    // Both overloads get a missing template: they return null and the problem is logged.
    EXPECT_EQ(e.Spawn(nullptr, Vec3(0, 0, 0), Quat(1, 0, 0, 0)), nullptr);
    EXPECT_EQ(e.Spawn(nullptr, static_cast<SceneObject*>(nullptr)), nullptr);
    EXPECT_TRUE(logs.Contains({"spawn"}));

    // Under a parent that is leaving, the copy still arrives (as a root).
    SceneObject* tmpl = e.CreateTemplate("Lvl");
    SceneObject* leaving = e.CreateObject("Leaving");
    // Destroy takes effect at the next frame, so the pointer can still be passed to Spawn in the
    // line below.
    e.Destroy(leaving);
    SceneObject* copy = e.Spawn(tmpl, leaving);
    ASSERT_NE(copy, nullptr);
    // The frame removes the leaving parent. Finding the copy afterwards shows that it did not go
    // with it.
    world.Frame();
    EXPECT_EQ(e.Find("Lvl"), copy);
}

TEST(Templates, TemplateAskedForUnderASceneObjectStaysOutOfTheScene) {
    TestWorld world;
    Engine& e = world.engine;
    // The scene builds nothing, so whatever is found after the load would have survived from
    // before.
    e.RegisterScene(0, "Only", [](Engine&) {});
    SceneObject* holder = e.CreateObject("Holder");
    LogCapture logs;
    // The request for a scene parent is logged with the template's name, but a usable template is
    // still returned, without that parent.
    SceneObject* tmpl = e.CreateTemplate("Lvl", holder);
    EXPECT_TRUE(logs.Contains({"Lvl"}));
    EXPECT_TRUE(tmpl->IsTemplate());
    EXPECT_EQ(holder->ChildCount(), 0u);

    // The holder leaving does not take the template with it; the scene change does.
    const ObjectRef ref = tmpl;
    e.Destroy(holder);
    world.Frame();
    ASSERT_EQ(ref.Get(), tmpl);
    // Spawning still works after the holder has gone, so the template did not depend on it.
    EXPECT_NE(e.Spawn(tmpl, Vec3(0, 0, 0), Quat(1, 0, 0, 0)), nullptr);
    ASSERT_TRUE(e.LoadScene(0));
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(e.Find("Lvl"), nullptr);
}

// Spawn under one object and moved under another in one step: what Spawn and SetParent
// leave, bit for bit, also where SetParent refuses the move.
struct MovedCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    // MovedWorld turns these names into objects. "none", like any name it does not know, gives
    // null.
    const char* at;      // "Vehicle", "Leaving", "none"
    const char* parent;  // "Anchor", "Vehicle", "Leaving", "Template", "none"
    bool scaled = false;  // then given a local scale of its own, as an effect is
};

// Holds no state; the test builds its two worlds from the parameter, so a case cannot affect the
// next.
class SpawnMovedCase : public ::testing::TestWithParam<MovedCase> {};

struct MovedWorld {
    TestWorld world;
    SceneObject* tmpl = nullptr;
    SceneObject* at = nullptr;
    SceneObject* parent = nullptr;
    std::vector<std::string> logs;

    // Builds the same objects in the same order each time. Two worlds made from one case can
    // therefore be compared by creation id and by position in the object list.
    explicit MovedWorld(const MovedCase& c) {
        Engine& e = world.engine;
        e.RegisterScene(0, "Only", [](Engine&) {});
        e.LoadScene(0);
        tmpl = e.CreateTemplate("Effect");
        tmpl->SetTag("particle");
        // Numbers such as 0.3 and 0.7 have no exact float form, so a calculation done in another
        // order is likely to differ in the last bits.
        tmpl->SetLocalPosition({0.3f, -1.7f, 0.25f});
        tmpl->SetLocalRotation(QuatFromEulerDegrees(10, 0, 33));
        tmpl->SetLocalScale({0.7f, 1.3f, 1});
        tmpl->AddComponent<Piece>()->label = "burst";
        e.CreateObject("Spark", tmpl)->SetLocalPosition({0, 0.5f, 0});
        SceneObject* pool = e.CreateObject("Pool");
        // Vehicle stands below a turned and unevenly scaled parent, so its world placement depends
        // on two levels.
        pool->SetLocalPosition({5.5f, 2.25f, 0});
        pool->SetLocalRotation(QuatFromEulerDegrees(0, 0, -17));
        pool->SetLocalScale({1.1f, 0.9f, 1});
        SceneObject* vehicle = e.CreateObject("Vehicle", pool);
        vehicle->SetLocalPosition({-1.25f, 3, -0.5f});
        vehicle->SetLocalScale({0.6f, 0.4f, 1});
        // Wheel here and Older below are children that exist already, so the comparison also
        // covers where the copy lands among its siblings.
        e.CreateObject("Wheel", vehicle);
        SceneObject* anchor = e.CreateObject("Anchor");
        anchor->SetLocalPosition({-2, 7.5f, 1});
        anchor->SetLocalRotation(QuatFromEulerDegrees(0, 0, 71));
        anchor->SetLocalScale({1.5f, 2, 1});
        e.CreateObject("Older", anchor);
        e.KeepAcrossLoads(anchor);  // a scene of its own, which the copy then belongs to
        SceneObject* leaving = e.CreateObject("Leaving");
        // Marked for removal but present until the next frame, so a case can still spawn under it
        // or move to it.
        e.Destroy(leaving);
        auto named = [&](std::string_view n) -> SceneObject* {
            if (n == "Vehicle") return vehicle;
            if (n == "Anchor") return anchor;
            if (n == "Leaving") return leaving;
            // Made only when a case asks for it. Both worlds then make it at the same point, so
            // their creation ids stay in step.
            if (n == "Template") return e.CreateTemplate("Holder");
            return nullptr;
        };
        at = named(c.at);
        parent = named(c.parent);
    }
    // The two worlds hold different objects, so lists are compared by name and order instead of by
    // pointer.
    static std::vector<std::string> Names(const std::vector<SceneObject*>& objects) {
        std::vector<std::string> names;
        for (const SceneObject* o : objects) names.push_back(o->Name());
        return names;
    }
};

TEST_P(SpawnMovedCase, LeavesWhatSpawnThenSetParentLeave) {
    // World two takes the two steps and is the reference; world one makes the single call that has
    // to match it.
    MovedWorld two(GetParam()), one(GetParam());
    SceneObject* a;
    {
        // The capture lives in its own block so that it has ended before the other world's begins,
        // and neither list holds the other's lines.
        LogCapture logs;
        a = two.world.engine.Spawn(two.tmpl, two.at);
        // A null parent means that there is no move, and the copy stays under at. It does not mean
        // that the copy becomes a root.
        if (two.parent) a->SetParent(two.parent, true);
        // Set after the move, so it replaces the local scale that the move left.
        if (GetParam().scaled) a->SetLocalScale({1, 1, 1});
        two.logs = logs.Lines();
    }
    SceneObject* b;
    {
        LogCapture logs;
        b = GetParam().scaled ? one.world.engine.SpawnMoved(one.tmpl, one.at, one.parent,
                                                            Vec3(1, 1, 1))
                              : one.world.engine.SpawnMoved(one.tmpl, one.at, one.parent);
        one.logs = logs.Lines();
    }
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The logs must match as well, which covers the cases where the move is refused.
    EXPECT_EQ(one.logs, two.logs);
    // Equal ids mean that the single call has used up as many of them as the two steps.
    EXPECT_EQ(b->CreationId(), a->CreationId());
    EXPECT_EQ(b->SceneId(), a->SceneId());
    ASSERT_EQ(b->ChildCount(), 1u);
    EXPECT_EQ(b->Children()[0]->SceneId(), a->Children()[0]->SceneId());
    EXPECT_EQ(b->Parent() ? b->Parent()->Name() : "", a->Parent() ? a->Parent()->Name() : "");
    // Exactly the same values, not just near ones: a later frame works from them.
    for (int i = 0; i < 3; ++i) {
        // This compares floats without a tolerance, but 0 and -0 still count as equal here; the
        // test over random placements tells those apart.
        EXPECT_EQ(b->LocalPosition()[i], a->LocalPosition()[i]) << i;
        EXPECT_EQ(b->LocalScale()[i], a->LocalScale()[i]) << i;
        EXPECT_EQ(b->Position()[i], a->Position()[i]) << i;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b->LocalRotation()[i], a->LocalRotation()[i]) << i;
    for (SceneObject* o : {one.at, one.parent}) {
        if (!o || o->IsTemplate()) continue;
        // Finds the counterpart by index: the object's place in world one's list is looked up in
        // world two's. This works because both lists were built in the same order, and templates
        // are skipped above because they are not in the list.
        SceneObject* same = two.world.engine.Objects()[size_t(
            std::find(one.world.engine.Objects().begin(), one.world.engine.Objects().end(), o) -
            one.world.engine.Objects().begin())];
        EXPECT_EQ(MovedWorld::Names(o->Children()), MovedWorld::Names(same->Children()))
            << o->Name();
    }
    // Both worlds advance by one frame, so the lists compared below no longer contain objects that
    // were leaving.
    one.world.Frame();
    two.world.Frame();
    EXPECT_EQ(b->GetComponent<Piece>()->creates, 1);
    EXPECT_EQ(a->GetComponent<Piece>()->creates, 1);
    EXPECT_EQ(MovedWorld::Names(one.world.engine.Objects()),
              MovedWorld::Names(two.world.engine.Objects()));
    EXPECT_EQ(MovedWorld::Names(one.world.engine.FindAllByTag("particle")),
              MovedWorld::Names(two.world.engine.FindAllByTag("particle")));
    EXPECT_EQ(one.world.engine.Find("Effect"), b);
}

// The cases with true repeat a placement from above with a local scale passed along, so both forms
// of SpawnMoved are covered.
INSTANTIATE_TEST_SUITE_P(
    Spawn, SpawnMovedCase,
    ::testing::Values(MovedCase{"UnderAnotherObject", "Vehicle", "Anchor"},
                      MovedCase{"UnderTheSameObject", "Vehicle", "Vehicle"},
                      MovedCase{"NotMoved", "Vehicle", "none"},
                      MovedCase{"FromTheRoot", "none", "Anchor"},
                      MovedCase{"FromAnObjectLeaving", "Leaving", "Anchor"},
                      MovedCase{"UnderAnObjectLeaving", "Vehicle", "Leaving"},
                      MovedCase{"UnderATemplate", "Vehicle", "Template"},
                      MovedCase{"ScaledUnderAnotherObject", "Vehicle", "Anchor", true},
                      MovedCase{"ScaledNotMoved", "Vehicle", "none", true},
                      MovedCase{"ScaledUnderATemplate", "Vehicle", "Template", true}),
    [](const ::testing::TestParamInfo<MovedCase>& info) { return std::string(info.param.name); });

TEST(Spawn, MovedCopiesHaveTheMovesBitsOverRandomPlacements) {
    // Chains of parents of any depth with placements of every kind (signed zeros, zero and
    // negative scales, rotations that are not unit length): the copy's local values must be
    // what Spawn and SetParent leave, to the bit.
    TestWorld world;
    Engine& e = world.engine;
    // The fixed seed makes a run repeatable, so the trial number in a failure message can be found
    // again.
    std::mt19937 random(90210);
    // Gives 0 to n - 1. Used as a condition, pick(4) is true three times out of four.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    auto number = [&](float spread) {
        // Zero, minus zero and a whole number from -2 to 2 come up one time in eight each; the
        // other five give a value from the whole spread.
        switch (pick(8)) {
            case 0: return 0.0f;
            case 1: return -0.0f;
            case 2: return float(pick(5) - 2);
            default: return std::uniform_real_distribution<float>(-spread, spread)(random);
        }
    };
    auto place = [&](SceneObject* o) {
        o->SetLocalPosition({number(40), number(40), number(3)});
        // One time in four the rotation is left as it was. Otherwise it comes from angles or from
        // four free numbers, which are not normalised.
        if (pick(4)) {
            o->SetLocalRotation(
                pick(2) ? QuatFromEulerDegrees(number(180), number(180), number(180))
                        : Quat(number(1.2f), number(1.2f), number(1.2f), number(1.2f)));
        }
        if (pick(3)) o->SetLocalScale({number(3), number(3), pick(2) ? 1 : number(3)});
    };
    // Hangs depth new objects below top, one under the other, and returns the deepest. With a null
    // top the first one is a root.
    auto chain = [&](SceneObject* top, int depth) {
        SceneObject* o = top;
        for (int i = 0; i < depth; ++i) {
            o = e.CreateObject("Link", o);
            place(o);
        }
        return o;
    };
    auto sameBits = [](const auto& a, const auto& b) {
        // Comparing bytes tells -0 from 0 and accepts a NaN with the same bits, which == would
        // reject. Zero scales make such values possible.
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    };
    SceneObject* tmpl = e.CreateTemplate("Effect");
    for (int trial = 0; trial < 1500; ++trial) {
        // The template gets a new placement per trial, before both copies are made, so they start
        // from the same values.
        place(tmpl);
        // One time in six there is no object to spawn under; otherwise it is the end of a chain of
        // one to four.
        SceneObject* at = pick(6) ? chain(nullptr, 1 + pick(4)) : nullptr;
        // One time in three the new parent hangs below at, if there is one, so moves within a
        // single tree are tried too.
        SceneObject* parent = chain(pick(3) ? nullptr : at, 1 + pick(4));
        const bool scaled = pick(2);
        const Vec3 scale{number(2), number(2), 1};
        SceneObject* moved =
            scaled ? e.SpawnMoved(tmpl, at, parent, scale) : e.SpawnMoved(tmpl, at, parent);
        // The reference copy is made in the same world from the same template and parents, and
        // nothing has changed their placement since the single call.
        SceneObject* made = e.Spawn(tmpl, at);
        made->SetParent(parent, true);
        if (scaled) made->SetLocalScale(scale);
        ASSERT_EQ(moved->Parent(), parent);
        EXPECT_TRUE(sameBits(moved->LocalPosition(), made->LocalPosition())) << "trial " << trial;
        EXPECT_TRUE(sameBits(moved->LocalRotation(), made->LocalRotation())) << "trial " << trial;
        EXPECT_TRUE(sameBits(moved->LocalScale(), made->LocalScale())) << "trial " << trial;
        // Runs after trials 99, 199 and so on up to 1499, which makes 15 frames.
        if (trial % 100 == 99) world.Frame();  // the copies and chains stay; the room is reused
    }
}

}  // namespace
}  // namespace evolve::test
