// Transforms: local and world placement through parents, SetParent both ways, zero scales.
#include <gtest/gtest.h>

#include <cmath>

#include "support/LogCapture.h"
#include "support/TestWorld.h"

namespace evolve::test {
namespace {

// Checks how placements combine through parents, what reparenting keeps, and how zero scales and
// impossible parents are handled. Tests describe local placements with Placement, apply them
// through Place, and read the world values back from SceneObject. The table-driven cases carry
// hand-computed results, while the reparenting test records values before the change and compares
// them afterwards. No test here steps a frame, so world values have to be right as soon as a
// setter returns.
void ExpectNear(Vec3 actual, Vec3 expected, float eps = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// A rotation can be written as q or as -q, so the dot product of equal rotations is 1 or -1, and
// only its size is compared.
void ExpectSameRotation(Quat a, Quat b) {
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-5f);
}

// False for NaN as well as for either infinity, in whichever component it appears.
bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quat q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

// A local placement with a single turn, about z and in degrees. It is a plain aggregate so the
// case tables can write it as nested braces.
struct Placement {
    Vec3 position;
    float degreesZ;
    Vec3 scale;
};

// Sets local values only, so where the object ends up in the world depends on the parent it has.
void Place(SceneObject* o, const Placement& p) {
    o->SetLocalPosition(p.position);
    o->SetLocalRotation(QuatFromEulerDegrees(0, 0, p.degreesZ));
    o->SetLocalScale(p.scale);
}

// A child's local point and where it lands in the world under a parent: scale, then rotate,
// then move.
struct WorldCase {
    const char* name;
    Placement parent;
    Vec3 childLocal;
    Vec3 expectedWorld;
};

class WorldPlacement : public ::testing::TestWithParam<WorldCase> {};

TEST_P(WorldPlacement, ChildPositionFollowsTheParent) {
    const WorldCase& c = GetParam();
    TestWorld world;
    SceneObject* parent = world.engine.CreateObject("Parent");
    Place(parent, c.parent);
    SceneObject* child = world.engine.CreateObject("Child", parent);
    child->SetLocalPosition(c.childLocal);
    ExpectNear(child->Position(), c.expectedWorld);
    // The same mapping is reached by a second route and then undone. Undoing it divides by the
    // parent's scale, which works because no case in the table has a zero scale.
    ExpectNear(parent->TransformPoint(c.childLocal), c.expectedWorld);
    ExpectNear(parent->InverseTransformPoint(c.expectedWorld), c.childLocal);

    // The world setter is the inverse of the getter.
    child->SetPosition(c.expectedWorld + Vec3(1, -2, 0));
    ExpectNear(child->Position(), c.expectedWorld + Vec3(1, -2, 0));
}

// ScaledTurnedMovedY shows why the order matters: (0,1,0) scales to (0,3,0), a quarter turn makes
// it (-3,0,0), and the move by (3,4,0) gives (0,4,0). Mirrored uses a negative scale, which only
// flips the sign of x.
INSTANTIATE_TEST_SUITE_P(
    Transform, WorldPlacement,
    ::testing::Values(
        WorldCase{"Moved", {{3, 4, 0}, 0, {1, 1, 1}}, {1, 0, 0}, {4, 4, 0}},
        WorldCase{"Scaled", {{0, 0, 0}, 0, {2, 3, 1}}, {1, 1, 1}, {2, 3, 1}},
        // (1,0,0) scaled to (2,0,0), turned a quarter to (0,2,0), moved to (3,6,0).
        WorldCase{"ScaledTurnedMoved", {{3, 4, 0}, 90, {2, 3, 1}}, {1, 0, 0}, {3, 6, 0}},
        WorldCase{"ScaledTurnedMovedY", {{3, 4, 0}, 90, {2, 3, 1}}, {0, 1, 0}, {0, 4, 0}},
        WorldCase{"Mirrored", {{0, 0, 0}, 0, {-1, 1, 1}}, {2, 5, 0}, {-2, 5, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Transform, RotationAndScaleComposeDownTheHierarchy) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* a = e.CreateObject("A");
    Place(a, {{10, 0, 0}, 30, {2, 2, 1}});
    SceneObject* b = e.CreateObject("B", a);
    Place(b, {{1, 0, 0}, 60, {0.5f, 3, 1}});
    SceneObject* c = e.CreateObject("C", b);
    Place(c, {{0, 0, 0}, 0, {1, 1, 4}});
    // All turns are about the same axis, so they add up: 30 + 60 + 0 = 90 degrees.
    ExpectSameRotation(c->Rotation(), QuatFromEulerDegrees(0, 0, 90));
    // World scale is the product per axis, whatever the rotations in between: x 2 * 0.5 * 1 = 1, y
    // 2 * 3 * 1 = 6, z 1 * 1 * 4 = 4.
    ExpectNear(c->LossyScale(), {1, 6, 4});
    // B sits at A's (1,0,0): scaled to 2, turned 30 degrees.
    ExpectNear(b->Position(),
               {10 + 2 * std::cos(glm::radians(30.0f)), 2 * std::sin(glm::radians(30.0f)), 0});

    c->SetRotation(QuatFromEulerDegrees(0, 0, -45));
    ExpectSameRotation(c->Rotation(), QuatFromEulerDegrees(0, 0, -45));
    // The world setter has to take out what the parents add: -45 minus their 90 leaves -135 as the
    // local angle.
    ExpectSameRotation(c->LocalRotation(), QuatFromEulerDegrees(0, 0, -135));
}

struct ReparentCase {
    const char* name;
    bool toParent;  // into the parent, or out of it to the root
    bool keepWorld;
};

class Reparent : public ::testing::TestWithParam<ReparentCase> {};

TEST_P(Reparent, KeepsEitherTheWorldOrTheLocalPlacement) {
    const ReparentCase& c = GetParam();
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* parent = e.CreateObject("Parent");
    // The quarter turn swaps the axes and the uneven scale stretches them differently, so a
    // conversion that skips a step or takes them in the wrong order gives a wrong position. Moving
    // in while keeping the world place turns (1,2,0) into local (-1,0.5,-1); starting inside,
    // local (1,2,0) lies at world (-5,6,1).
    Place(parent, {{3, 4, 1}, 90, {2, 4, 1}});
    SceneObject* o = e.CreateObject("O", c.toParent ? nullptr : parent);
    Place(o, {{1, 2, 0}, 45, {1, 0.5f, 1}});
    // Everything is recorded before SetParent, since afterwards the getters already answer for the
    // new parent.
    const Vec3 worldPos = o->Position();
    const Quat worldRot = o->Rotation();
    const Vec3 worldScale = o->LossyScale();
    const Vec3 localPos = o->LocalPosition();
    const Vec3 localScale = o->LocalScale();

    SceneObject* target = c.toParent ? parent : nullptr;
    o->SetParent(target, c.keepWorld);
    EXPECT_EQ(o->Parent(), target);
    EXPECT_EQ(parent->ChildCount(), c.toParent ? 1u : 0u);
    if (c.keepWorld) {
        ExpectNear(o->Position(), worldPos);
        ExpectSameRotation(o->Rotation(), worldRot);
        ExpectNear(o->LossyScale(), worldScale);
    } else {
        ExpectNear(o->LocalPosition(), localPos);
        ExpectNear(o->LocalScale(), localScale);
        // Keeping local values means the world position changes to wherever the new parent maps
        // the same local point. At the root the two are equal.
        ExpectNear(o->Position(), target ? target->TransformPoint(localPos) : localPos);
    }
}

INSTANTIATE_TEST_SUITE_P(Transform, Reparent,
                         ::testing::Values(ReparentCase{"IntoKeepingWorld", true, true},
                                           ReparentCase{"IntoKeepingLocal", true, false},
                                           ReparentCase{"OutKeepingWorld", false, true},
                                           ReparentCase{"OutKeepingLocal", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bubbles have local scale (2, 2, 0); nothing under them may turn into NaN or infinity.
TEST(Transform, ZeroScalesNeverProduceNonFiniteValues) {
    // One flat axis, all axes flat, and flat along x only. Turning a world value into a local one
    // divides by the parent's scale, so each zero is a possible division by zero.
    for (Vec3 zero : {Vec3(2, 2, 0), Vec3(0, 0, 0), Vec3(0, 1, 1)}) {
        SCOPED_TRACE(testing::Message() << zero.x << "," << zero.y << "," << zero.z);
        TestWorld world;
        Engine& e = world.engine;
        SceneObject* bubble = e.CreateObject("Bubble");
        Place(bubble, {{1, 1, 5}, 20, zero});
        SceneObject* child = e.CreateObject("Child", bubble);
        child->SetLocalPosition({0.5f, 0.5f, 3});
        SceneObject* loose = e.CreateObject("Loose");
        Place(loose, {{4, 4, 4}, 10, {1, 1, 1}});

        // A flattened axis cannot reach an arbitrary world position, so after these setters only
        // finite results are required, not the exact target.
        child->SetPosition({7, 8, 9});
        child->SetRotation(QuatFromEulerDegrees(0, 0, 50));
        // Keeping world scale 1 under a scale of 0 would ask for 1 / 0 as the local scale.
        loose->SetParent(bubble, true);
        std::vector<SceneObject*> all{bubble, child, loose};
        for (SceneObject* o : all) {
            EXPECT_TRUE(Finite(o->Position())) << o->Name();
            EXPECT_TRUE(Finite(o->LocalPosition())) << o->Name();
            EXPECT_TRUE(Finite(o->LocalScale())) << o->Name();
            EXPECT_TRUE(Finite(o->LossyScale())) << o->Name();
            EXPECT_TRUE(Finite(o->Rotation())) << o->Name();
            // For the bubble itself this inverts its own zero scale, not just a parent's.
            EXPECT_TRUE(Finite(o->InverseTransformPoint({3, -2, 1}))) << o->Name();
        }
        // Moved out again, the axes the bubble kept are whole again.
        loose->SetParent(nullptr, true);
        EXPECT_TRUE(Finite(loose->LocalScale()));
        EXPECT_TRUE(Finite(loose->Position()));
        // Only axes that were never flattened can be restored: with x at 2, loose takes local
        // scale 0.5 inside and gets back to 1 outside. For (0,0,0) neither check below applies.
        if (zero.x != 0) {
            EXPECT_NEAR(loose->LossyScale().x, 1.0f, 1e-5f);
        }
        if (zero.y != 0) {
            EXPECT_NEAR(loose->LossyScale().y, 1.0f, 1e-5f);
        }
    }
}

TEST(Transform, BubbleChildSitsOnTheBubblesPlane) {
    TestWorld world;
    SceneObject* bubble = world.engine.CreateObject("Bubble");
    Place(bubble, {{1, 1, 5}, 0, {2, 2, 0}});
    SceneObject* child = world.engine.CreateObject("Child", bubble);
    child->SetLocalPosition({0.5f, 0.5f, 3});
    // On x and y 1 + 2 * 0.5 = 2. On z the zero scale wipes out the child's local 3, leaving the
    // bubble's own 5.
    ExpectNear(child->Position(), {2, 2, 5});
    ExpectNear(child->LossyScale(), {2, 2, 0});
}

TEST(Transform, ImpossibleParentsAreRefusedWithALogLine) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* a = e.CreateObject("A");
    SceneObject* b = e.CreateObject("B", a);
    SceneObject* c = e.CreateObject("C", b);
    SceneObject* tmpl = e.CreateTemplate("T");
    SceneObject* leaving = e.CreateObject("Leaving");
    e.Destroy(leaving);

    struct Refusal {
        SceneObject* child;
        SceneObject* parent;
        // A word that must appear in the log line for this refusal.
        const char* why;
    };
    // Putting a under c, its own grandchild, or under itself would close a loop in the hierarchy.
    // The next two cases would mix scene objects with templates, one in each direction, and the
    // last one uses a parent already marked for destruction.
    for (const Refusal& r :
         {Refusal{a, c, "below"}, Refusal{a, a, "below"}, Refusal{b, tmpl, "template"},
          Refusal{tmpl, a, "template"}, Refusal{c, leaving, "Leaving"}}) {
        SCOPED_TRACE(r.child->Name() + " under " + r.parent->Name());
        // Created anew for each case, so a line logged by an earlier refusal cannot satisfy a
        // later check.
        LogCapture logs;
        SceneObject* before = r.child->Parent();
        r.child->SetParent(r.parent);
        EXPECT_EQ(r.child->Parent(), before);
        EXPECT_TRUE(logs.Contains({r.why}));
    }
    // After all the refusals the chain a, b, c must be exactly as it was built, with no child lost
    // or listed twice.
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(c->Parent(), b);
    ASSERT_EQ(a->ChildCount(), 1u);
    EXPECT_EQ(b->ChildCount(), 1u);
}

TEST(Transform, ReparentingMovesTheChildBetweenChildLists) {
    TestWorld world;
    Engine& e = world.engine;
    SceneObject* p1 = e.CreateObject("P1");
    SceneObject* p2 = e.CreateObject("P2");
    SceneObject* x = e.CreateObject("X", p1);
    SceneObject* y = e.CreateObject("Y", p1);
    x->SetParent(p2, false);
    ASSERT_EQ(p1->ChildCount(), 1u);
    // Y has moved up to the front, so the old parent's list has no gap where X was.
    EXPECT_EQ(p1->Children()[0], y);
    ASSERT_EQ(p2->ChildCount(), 1u);
    EXPECT_EQ(p2->Children()[0], x);
    x->SetParent(p2);  // the same parent again changes nothing
    EXPECT_EQ(p2->ChildCount(), 1u);
}

}  // namespace
}  // namespace evolve::test
